// The busy indicator: long list operations (reading an archive) call set_busy
// around their work; the application shows it (an LED and a redraw).
#pragma once

// Installs the function that shows the busy state; NULL removes it.
// Main thread only.
void set_busy_handler(void (*handler)(int busy));
// Stores the flag (0 or 1) and calls the handler when one is installed.
void set_busy(int flag);
// The last flag given to set_busy (0 or 1).
int busy_flag();
