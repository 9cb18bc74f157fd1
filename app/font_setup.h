#pragma once
// Maps the window fonts to installed faces with the same metrics; call before
// any widget exists so every layout measures with the right face.
void InstallFontSubstitutions();
