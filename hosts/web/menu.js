// On a narrow page the page's controls fold into a menu, so that the screen
// stays in view under the heading.
import { $ } from './dom.js';

export const wireMenu = () => {
  const button = $('menu-button');
  button.addEventListener('click', () => {
    const open = document.body.classList.toggle('menu-open');
    button.setAttribute('aria-expanded', String(open));
  });
  // A control chosen from the menu folds it again.
  $('bar').addEventListener('click', (event) => {
    if (!event.target.closest('button') || !document.body.classList.contains('menu-open')) return;
    document.body.classList.remove('menu-open');
    button.setAttribute('aria-expanded', 'false');
  });
};
