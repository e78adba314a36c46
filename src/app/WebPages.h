// The pages of the three web commands: by default documents installed with
// the program (how to add plug-ins, how to get phone images onto a phone,
// what changed in this version), each replaceable by an address in the
// settings (PLUGIN_URL, REGIST_URL, VERUP_URL of [SETTING]).
#pragma once

#include <string>

// The document a web command opens unless the settings say otherwise, as a
// file:// address; found beside the executable in the build tree, in the
// installed data folder otherwise. "" for an id that is no web command.
std::string DefaultWebPage(int commandId);

// What the command opens: the setting when it holds an http or https address
// or the file:// address of an HTML page, else the default. Nothing else is
// taken, so a hand-edited value cannot make the desktop run a program.
std::string WebPage(int commandId);
