// Two habits of the classic desktop that Qt's styles drop: a disabled menu
// item can be highlighted and is drawn so (the keyboard's place shows and its
// prompt can be read), and a drop-down list opens below its box with a
// limited number of rows and a scroll bar instead of as a menu as tall as the
// screen.
#pragma once

class QStyle;

// One shared style that forwards everything else to the application's style.
// Give it to menus and drop-down lists with setStyle; it lives as long as the
// application object.
QStyle* ClassicStyle();
