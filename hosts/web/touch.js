// Keys without a keyboard: while the program waits for a key (the web host
// says when), the page shows an Enter button, and at the workbench's
// question a field that the phone's own keyboard types into.  A tap of a
// finger or a pen on the screen is Enter on the screens that wait for Enter
// or any key, and brings the field's keyboard up at the workbench's.
(function () {
  'use strict';
  const page = Module.glyvanta;
  const $ = (id) => document.getElementById(id);
  // The screen whose key wait is a question for a typed character.
  const typingScreen = 'Workbench';
  page.waitingForKey = false;
  const typing = () => page.waitingForKey && page.screen === typingScreen;

  page.keyWait = (waiting) => {
    page.waitingForKey = waiting;
    const field = $('key-field');
    $('key-entry').hidden = !waiting;
    $('key-typing').hidden = !typing();
    document.body.classList.toggle('key-wait', waiting);
    if (typing()) {
      field.value = '';
      field.focus({ preventScroll: true });
    } else if (document.activeElement === field || document.activeElement === $('enter-key')) {
      page.canvas().focus({ preventScroll: true });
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
      if (text && page.running && page.waitingForKey) page.sendText(text);
    };
    field.addEventListener('input', (event) => { if (!event.isComposing) take(); });
    field.addEventListener('compositionend', take);
    field.addEventListener('keydown', (event) => {
      if (event.isComposing || !page.programKey(event) || [...event.key].length === 1) return;
      if (page.sendKey(event.key)) event.preventDefault();
    });
  };

  // A finger's or a pen's press on the screen during a key wait is no
  // pointer press for the program: the finger may still be down when the
  // next screen starts reading the mouse.
  const swallowed = new Set();
  const onPointer = (event) => {
    if (event.target !== page.canvas() || event.pointerType === 'mouse') return;
    if (event.type === 'pointerdown') {
      if (!page.running || !page.waitingForKey) return;
      swallowed.add(event.pointerId);
      event.preventDefault();
      event.stopPropagation();
      // The pointer goes where the finger is, as a mouse would be there.
      page.movePointer(event);
      if (typing()) $('key-field').focus({ preventScroll: true }); else page.sendKey('Enter');
    } else if (swallowed.has(event.pointerId)) {
      event.stopPropagation();
      if (event.type !== 'pointermove') swallowed.delete(event.pointerId);
    }
  };

  page.whenReady(() => {
    wireField();
    for (const type of ['pointerdown', 'pointermove', 'pointerup', 'pointercancel'])
      document.addEventListener(type, onPointer, true);
    $('enter-key').addEventListener('click', () => {
      if (page.running && page.waitingForKey) page.sendKey('Enter');
    });
  });
})();
