#pragma once
// A button made of picture A (normal), picture B (highlighted, same place,
// hidden at start) and an optional caption label above them. All three carry
// the same click and hover handlers and show a pointing hand.
#include <QString>
#include <functional>

class TSkinPicture;
class TSkinLabel;
class QWidget;

struct SkinButton {
    TSkinPicture* A = nullptr;
    TSkinPicture* B = nullptr;
    TSkinLabel* Label = nullptr;  // may be null
};

// Creates A and B at (left, top) with the given size, pictures from the skin
// resources :/skin/<form>/<name>A.png and ...B.png. B is hidden and lies below A.
SkinButton MakeSkinButton(QWidget* form, const QString& name, int left, int top, int width,
                          int height);

// Gives all controls of the button the click and hover handlers and the hand pointer.
void WireSkinButton(const SkinButton& button, std::function<void()> onClick,
                    std::function<void()> onHover);

// True when picture B is showing.
bool IsLit(const SkinButton& button);
// Shows B and hides A.
void Light(const SkinButton& button);
// If B is visible, shows A and hides B.
void Unlight(const SkinButton& button);
