// The program's buttons as real buttons of the page, for the keyboard, the
// screen reader and the finger: one over the picture of each button of the
// screen now shown, in screen order, named by its label.  They show nothing
// until one has the focus, and then only the focus ring around the
// program's button; Enter or Space gives the program a click at the
// button's middle.  Under a finger each takes a touch target as large as
// the room beside it allows, up to 44 × 44 px.  Where the buttons stand
// and what they are called comes from the table made at build time from
// the program's own layout (web_buttons.js).  Beside them: a line saying
// that drawing needs a pointer, and on an upright phone a hint to turn it.
import { drawingScreens, screenButtons, screenSize } from './web_buttons.js';

const [screenWidth, screenHeight] = screenSize;

// A rectangle of the table as custom properties of the element: its
// left and top, and its right and bottom edges (one past the last pixel).
function place(style, prefix, [left, top, right, bottom]) {
  style.setProperty(`--${prefix}left`, left);
  style.setProperty(`--${prefix}top`, top);
  style.setProperty(`--${prefix}right`, right + 1);
  style.setProperty(`--${prefix}bottom`, bottom + 1);
}

// Hands the program a click of the left button at the screen pixel `at`:
// the pointer moves there, and the button goes down and up, as the page's
// pointer events hand over a mouse's click on the screen.
function clickAt(page, [x, y]) {
  const canvas = page.canvas();
  const box = canvas.getBoundingClientRect();
  const position = {
    clientX: box.left + ((x + 0.5) * box.width) / screenWidth,
    clientY: box.top + ((y + 0.5) * box.height) / screenHeight,
  };
  page.movePointer(position);
  for (const [type, buttons] of [['pointerdown', 1], ['pointerup', 0]]) {
    canvas.dispatchEvent(new PointerEvent(type, {
      ...position, pointerType: 'mouse', isPrimary: true, button: 0, buttons, bubbles: true, cancelable: true,
    }));
  }
}

function programButton(page, { name, picture, press, room }) {
  const button = document.createElement('button');
  button.type = 'button';
  button.className = 'program-button';
  button.textContent = name;
  place(button.style, '', picture);
  place(button.style, 'room-', room);
  button.addEventListener('click', () => {
    if (!page.running) return;
    clickAt(page, press);
    // The screen took the focus with the click; the button keeps it.
    if (button.isConnected) button.focus({ preventScroll: true, focusVisible: true });
  });
  return button;
}

export function startButtons(page) {
  const $ = (id) => document.getElementById(id);
  const layer = $('program-buttons');
  layer.style.setProperty('--screen-width', screenWidth);
  layer.style.setProperty('--screen-height', screenHeight);
  let shown = null;

  // The buttons of the screen the program shows now, none once it has ended.
  const showScreen = () => {
    showHint();
    const screen = page.running && page.graphics ? page.screen : '';
    if (screen === shown) return;
    shown = screen;
    const hadFocus = layer.contains(document.activeElement);
    layer.replaceChildren(...(screenButtons[screen] || []).map((b) => programButton(page, b)));
    // The focused button has gone with its screen: the focus goes back to
    // the screen, which the program's keys go to.
    if (hadFocus) page.canvas().focus({ preventScroll: true });
    const drawing = drawingScreens.includes(screen);
    document.body.classList.toggle('drawing-screen', drawing);
    $('drawing-note').hidden = !drawing;
  };

  // The hint to turn the phone: while the program shows its screen on a
  // touch screen held upright, smaller than its own size, until dismissed.
  let dismissed = false;
  const upright = matchMedia('(orientation: portrait) and (pointer: coarse)');
  const showHint = () => {
    const small = page.canvas().getBoundingClientRect().width < screenWidth;
    $('turn-hint').hidden = dismissed || !upright.matches || !small || !page.running || !page.graphics;
  };
  $('turn-hint-dismiss').addEventListener('click', () => {
    dismissed = true;
    showHint();
    page.canvas().focus({ preventScroll: true });
  });
  upright.addEventListener('change', showHint);
  if (typeof ResizeObserver === 'function') new ResizeObserver(showHint).observe(page.canvas());

  // The page marks the screen shown, whether graphics are up and the end on
  // the body (announce.js, page.js).
  new MutationObserver(showScreen).observe(document.body, { attributes: true, attributeFilter: ['data-screen', 'class'] });
  showScreen();
}
