// FFmpeg's own messages in the player's log: errors and worse only, each as
// one line "<prefix>:ffmpeg - <component>: <text>" on the standard error
// stream, where FFmpeg would print them to the terminal in its own style.
#pragma once

// Installs the log callback (once per process) and names the plug-in whose
// adapter calls FFmpeg from now on, e.g. "ttaplugin". A static text.
void route_ffmpeg_log(const char* prefix);
