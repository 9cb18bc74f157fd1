#pragma once
// The program's six windows, created once at start and kept to the end.
#include <memory>

#include "app/form1.h"
#include "dialogs/form2a.h"
#include "dialogs/form2b.h"
#include "dialogs/form3.h"
#include "dialogs/form4a.h"
#include "dialogs/form4b.h"

// The dialogs are owned by the main window (their owner) and go with it.
struct VelmoraWindows {
    std::unique_ptr<TForm1> Form1;
    TForm2a* Form2a = nullptr;
    TForm2b* Form2b = nullptr;
    TForm3* Form3 = nullptr;
    TForm4a* Form4a = nullptr;
    TForm4b* Form4b = nullptr;
};

// Creates the main window first (its creation opens the language file every
// dialog reads its texts from), then the five dialogs in their order, and
// hands the dialogs to the main window.
VelmoraWindows CreateVelmoraWindows(const TForm1Setup& setup = {});
