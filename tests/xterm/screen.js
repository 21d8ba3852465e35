// SPDX-License-Identifier: MIT
// Feeds a file of terminal output to xterm.js and prints the screen it
// leaves as JSON: each cell's character, colours (as xterm.js stores them,
// not yet resolved to RGB) and attributes, and the cursor.
//
//     node screen.js OUTPUT_FILE COLUMNS ROWS
'use strict';
const fs = require('fs');
const { Terminal } = require('@xterm/headless');

function colour(mode, value) {
  if (mode === 'default') return { mode };
  if (mode === 'rgb') return { mode, rgb: [(value >> 16) & 0xff, (value >> 8) & 0xff, value & 0xff] };
  return { mode, index: value };
}

function foreground(cell) {
  if (cell.isFgDefault()) return colour('default');
  return colour(cell.isFgRGB() ? 'rgb' : 'palette', cell.getFgColor());
}

function background(cell) {
  if (cell.isBgDefault()) return colour('default');
  return colour(cell.isBgRGB() ? 'rgb' : 'palette', cell.getBgColor());
}

const ATTRIBUTES = {
  bold: 'isBold', dim: 'isDim', italic: 'isItalic', underline: 'isUnderline', blink: 'isBlink',
  inverse: 'isInverse', invisible: 'isInvisible', strikethrough: 'isStrikethrough', overline: 'isOverline',
};

function describe(cell) {
  const attributes = Object.keys(ATTRIBUTES).filter((name) => cell[ATTRIBUTES[name]]() !== 0);
  // An erased cell holds no character: it shows as a blank.
  return { char: cell.getChars() || ' ', width: cell.getWidth(), fg: foreground(cell), bg: background(cell), attributes };
}

function main() {
  const [file, columns, rows] = process.argv.slice(2);
  const terminal = new Terminal({ cols: Number(columns), rows: Number(rows), scrollback: 0, allowProposedApi: true });
  terminal.write(fs.readFileSync(file), () => {
    const buffer = terminal.buffer.active;
    const screen = [];
    for (let y = 0; y < terminal.rows; ++y) {
      const line = buffer.getLine(buffer.viewportY + y);
      const cells = [];
      for (let x = 0; x < terminal.cols; ++x) cells.push(describe(line.getCell(x)));
      screen.push(cells);
    }
    // Cursor visibility has no public getter; the version is pinned.
    const hidden = terminal._core.coreService.isCursorHidden;
    const cursor = { x: buffer.cursorX, y: buffer.cursorY, visible: !hidden };
    process.stdout.write(JSON.stringify({ cursor, screen }));
  });
}

main();
