/*
 * Defines the one flag that all includers of the header share.
 */
#include "app/dialogs/FilterDialogFlag.h"

bool g_bFilterDialogOpen = false;
