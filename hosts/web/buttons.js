// The program's buttons as real buttons of the page, for the keyboard, the
// screen reader and the finger: one over the picture of each button of the
// screen now shown, in screen order, named by its label.  They show nothing
// until one has the focus, and then only the focus ring around the
// program's button; Enter or Space gives the program a click at the
// button's middle, a finger's tap a click where it fell on the picture.  The mouse passes through them to the screen; under a
// finger each takes a touch target as large as the room beside it allows,
// up to 44 × 44 px (layout.css).  Where the buttons stand and what they are
// called comes from the table made at build time from the program's own
// layout (web_buttons.js).  Beside them: a line saying that drawing needs a
// pointer, and on an upright phone a hint to turn it.
import { drawingScreens, screenButtons, screenSize } from './web_buttons.js';
import { $ } from './dom.js';
import { program } from './program.js';
import { canvas, clickAt } from './screen.js';

const [screenWidth, screenHeight] = screenSize;

// A rectangle of the table as custom properties of the element: its left
// and top, and its right and bottom edges (one past the last pixel).
const place = (style, prefix, [left, top, right, bottom]) => {
  style.setProperty(`--${prefix}left`, left);
  style.setProperty(`--${prefix}top`, top);
  style.setProperty(`--${prefix}right`, right + 1);
  style.setProperty(`--${prefix}bottom`, bottom + 1);
};

// The client position of the middle of the screen pixel (x, y).
const clientPosition = ([x, y]) => {
  const box = canvas().getBoundingClientRect();
  return {
    clientX: box.left + ((x + 0.5) * box.width) / screenWidth,
    clientY: box.top + ((y + 0.5) * box.height) / screenHeight,
  };
};

const programButton = ({ name, picture, press, room }) => {
  const button = document.createElement('button');
  button.type = 'button';
  button.className = 'program-button';
  button.textContent = name;
  place(button.style, '', picture);
  place(button.style, 'room-', room);
  // A finger's tap on the picture clicks where it went down, as on the
  // screen (the click's own position is rounded); Enter, Space and a tap
  // beside the picture click at the middle.
  let down = null;
  button.addEventListener('pointerdown', (event) => { down = { clientX: event.clientX, clientY: event.clientY }; });
  button.addEventListener('click', (event) => {
    if (!program.running) return;
    const box = button.getBoundingClientRect();
    const onPicture = event.detail > 0 && down && down.clientX >= box.left && down.clientX < box.right &&
      down.clientY >= box.top && down.clientY < box.bottom;
    clickAt(onPicture ? down : clientPosition(press));
    down = null;
  });
  return button;
};

let shown = null;
let dismissed = false;
const upright = matchMedia('(orientation: portrait) and (pointer: coarse)');

// The hint to turn the phone: while the program shows its screen on a
// touch screen held upright, smaller than its own size, until dismissed.
// The screen's size is asked last, since asking lays the page out, which
// every change of the body's classes (a frame shown, the pointer) would
// otherwise cost where no hint can show.
const showHint = () => {
  $('turn-hint').hidden = dismissed || !upright.matches || !program.running || !program.graphics ||
                          canvas().getBoundingClientRect().width >= screenWidth;
};

// The buttons of the screen the program shows now; none before it shows
// one and once it has ended.
const showScreen = () => {
  showHint();
  const screen = program.running && program.graphics ? program.screen : '';
  if (screen === shown) return;
  shown = screen;
  const layer = $('program-buttons');
  const hadFocus = layer.contains(document.activeElement);
  layer.replaceChildren(...(screenButtons[screen] || []).map(programButton));
  // The focused button has gone with its screen: the focus goes back to
  // the screen, which the program's keys go to.
  if (hadFocus) canvas().focus({ preventScroll: true });
  const drawing = drawingScreens.includes(screen);
  document.body.classList.toggle('drawing-screen', drawing);
  $('drawing-note').hidden = !drawing;
};

export const wireButtons = () => {
  const layer = $('program-buttons');
  layer.style.setProperty('--screen-width', screenWidth);
  layer.style.setProperty('--screen-height', screenHeight);
  $('turn-hint-dismiss').addEventListener('click', () => {
    dismissed = true;
    showHint();
    canvas().focus({ preventScroll: true });
  });
  upright.addEventListener('change', showHint);
  if (typeof ResizeObserver === 'function') new ResizeObserver(showHint).observe(canvas());
  // The body says which screen the program shows (announce.js), whether
  // its graphics are up and whether it has ended (screen.js, page.js).
  new MutationObserver(showScreen).observe(document.body, { attributes: true, attributeFilter: ['data-screen', 'class'] });
  showScreen();
};
