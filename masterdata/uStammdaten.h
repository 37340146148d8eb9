#pragma once
// Registers the master-data dialogs that the core opens (house picker, bank choice).

void mStammdatenDialogeAnmelden();
