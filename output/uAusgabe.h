#pragma once

// Registers the list form and the letter dialog with the main window's dialog table.
void mAusgabeDialogeAnmelden();
