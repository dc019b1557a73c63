// Keys without a keyboard: while the program waits for a key (the web host
// says when), the page shows an Enter button, and at the workbench's
// question a field that the phone's own keyboard types into.  A tap of a
// finger or a pen on the screen is Enter on the screens that wait for Enter
// or any key, and brings the field's keyboard up at the workbench's.
import { $ } from './dom.js';
import { program } from './program.js';
import { canvas, movePointer } from './screen.js';
import { sendKey, sendText, programKey } from './keys.js';

// The screen whose key wait is a question for a typed character.
const typingScreen = 'Workbench';
const typing = () => program.waitingForKey && program.screen === typingScreen;

// The web host says whether the program now waits for a key.
export const keyWait = (waiting) => {
  program.waitingForKey = waiting;
  const field = $('key-field');
  $('key-entry').hidden = !waiting;
  $('key-typing').hidden = !typing();
  document.body.classList.toggle('key-wait', waiting);
  if (typing()) {
    field.value = '';
    field.focus({ preventScroll: true });
  } else if (document.activeElement === field || document.activeElement === $('enter-key')) {
    canvas().focus({ preventScroll: true });
  }
};

// Typed text (a virtual keyboard often sends only `input`, with no key
// code) goes to the program character by character; keys that type
// nothing (Enter, Backspace, the arrows …) come as key presses.
const wireField = () => {
  const field = $('key-field');
  const take = () => {
    const text = field.value;
    field.value = '';
    if (text && program.running && program.waitingForKey) sendText(text);
  };
  field.addEventListener('input', (event) => { if (!event.isComposing) take(); });
  field.addEventListener('compositionend', take);
  field.addEventListener('keydown', (event) => {
    if (event.isComposing || !programKey(event) || [...event.key].length === 1) return;
    if (sendKey(event.key)) event.preventDefault();
  });
};

// A finger's or a pen's press on the screen during a key wait is no
// pointer press for the program: the finger may still be down when the
// next screen starts reading the mouse.
const swallowed = new Set();
const onPointer = (event) => {
  if (event.target !== canvas() || event.pointerType === 'mouse') return;
  if (event.type === 'pointerdown') {
    if (!program.running || !program.waitingForKey) return;
    swallowed.add(event.pointerId);
    event.preventDefault();
    event.stopPropagation();
    // The pointer goes where the finger is, as a mouse would be there.
    movePointer(event);
    if (typing()) $('key-field').focus({ preventScroll: true }); else sendKey('Enter');
  } else if (swallowed.has(event.pointerId)) {
    event.stopPropagation();
    if (event.type !== 'pointermove') swallowed.delete(event.pointerId);
  }
};

export const wireTouch = () => {
  wireField();
  for (const type of ['pointerdown', 'pointermove', 'pointerup', 'pointercancel'])
    document.addEventListener(type, onPointer, true);
  $('enter-key').addEventListener('click', () => {
    if (program.running && program.waitingForKey) sendKey('Enter');
  });
};
