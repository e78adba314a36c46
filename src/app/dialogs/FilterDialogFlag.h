// Set while the brightness/contrast dialog is open. The main frame drops a
// finished screen capture meanwhile: a new source picture would free the
// pictures the dialog is still filtering from and showing.
#pragma once

extern bool g_bFilterDialogOpen;
