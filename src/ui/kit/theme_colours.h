// The theme's colours by name, as plain values (Qt Gui's QColor, no
// widget): the widget theme (theme.h, which includes this) and the models
// that hand colours to their pages use the same ones.
#pragma once

#include <QColor>

namespace theme {

// The colours the pages share. A colour only one place uses is named where
// it is used; one that several places use is named here.
//
// The page's own colours: the slate greys (page background, borders, text,
// muted text), the accent green and the error red.
inline const QColor kAccent(0x10, 0xB9, 0x81);
inline const QColor kBackground(0xF8, 0xFA, 0xFC);
inline const QColor kText(0x0F, 0x17, 0x2A);
inline const QColor kMutedText(0x64, 0x74, 0x8B);
inline const QColor kBorder(0xE2, 0xE8, 0xF0);
inline const QColor kError(0xEF, 0x44, 0x44);

inline const QColor kWhite(0xFF, 0xFF, 0xFF);
inline const QColor kBlack(0x00, 0x00, 0x00);

// Lighter and darker steps of the accent green: 50 the faintest tint (a
// chosen row, a hovered light button), 600 a hovered green button, 700 the
// pressed one and green text on a light tint.
inline const QColor kAccent50(0xEC, 0xFD, 0xF5);
inline const QColor kAccent100(0xD1, 0xFA, 0xE5);
inline const QColor kAccent200(0xA7, 0xF3, 0xD0);
inline const QColor kAccent300(0x6E, 0xE7, 0xB7);
// The light green of a gradient's far end and of a chosen entry's frame.
inline const QColor kAccent400(0x34, 0xD3, 0x99);
inline const QColor kAccent600(0x05, 0x96, 0x69);
inline const QColor kAccent700(0x04, 0x78, 0x57);
inline const QColor kAccent800(0x06, 0x5F, 0x46);
// The faint yellower green behind good news: a destination's frame, the
// address a site will have.
inline const QColor kGreen50(0xF0, 0xFD, 0xF4);

// Steps of the error red: 50 the background of a warning, 100 a stronger
// tint (a failure's mark, text on a dark red button), 200 and 300 its
// frame, 600 and 700 a hovered and pressed red button or red text.
inline const QColor kError50(0xFE, 0xF2, 0xF2);
inline const QColor kError100(0xFE, 0xE2, 0xE2);
inline const QColor kError200(0xFE, 0xCA, 0xCA);
inline const QColor kError300(0xFC, 0xA5, 0xA5);
inline const QColor kError600(0xDC, 0x26, 0x26);
inline const QColor kError700(0xB9, 0x1C, 0x1C);

// The amber of a notice that asks for attention (its background), of a
// state that waits (a badge, a partial payment) and of its text.
inline const QColor kWarning50(0xFF, 0xFB, 0xEB);
inline const QColor kWarning(0xF5, 0x9E, 0x0B);
inline const QColor kWarning700(0xB4, 0x53, 0x09);

// The blue of information (an information block of the assistant's answers,
// a founder's description).
inline const QColor kInfo(0x3B, 0x82, 0xF6);
// The lime of the people's part of the payments (the founders' ring and
// figures of the distributions).
inline const QColor kLime(0x84, 0xCC, 0x16);
// The fine lines of the dashboard's charts and panels.
inline const QColor kHairline(0xE7, 0xEB, 0xF0);

// The other slate greys (kBackground is 50, kBorder 200, kMutedText 500,
// kText 900).
inline const QColor kSlate100(0xF1, 0xF5, 0xF9);
inline const QColor kSlate300(0xCB, 0xD5, 0xE1);
inline const QColor kSlate400(0x94, 0xA3, 0xB8);
// Secondary text on white: a dialog's sentences, a chart's legend.
inline const QColor kSlate600(0x47, 0x55, 0x69);
inline const QColor kSlate700(0x33, 0x41, 0x55);
inline const QColor kSlate800(0x1E, 0x29, 0x3B);

// The neutral greys of the assistant and the profile.
inline const QColor kGray50(0xF9, 0xFA, 0xFB);
inline const QColor kGray100(0xF3, 0xF4, 0xF6);
inline const QColor kGray200(0xE5, 0xE7, 0xEB);
inline const QColor kGray300(0xD1, 0xD5, 0xDB);
inline const QColor kGray400(0x9C, 0xA3, 0xAF);
inline const QColor kGray500(0x6B, 0x72, 0x80);
inline const QColor kGray700(0x37, 0x41, 0x51);
inline const QColor kGray800(0x1F, 0x29, 0x37);
inline const QColor kGray900(0x11, 0x18, 0x27);
// Near-white backgrounds, a light neutral grey (a pressed grey button, the
// text of a code block) and the near-black text of the assistant's answers.
inline const QColor kStone50(0xFA, 0xFA, 0xF9);
inline const QColor kNeutral50(0xFA, 0xFA, 0xFA);
inline const QColor kNeutral300(0xD4, 0xD4, 0xD4);
inline const QColor kInk(0x1A, 0x1A, 0x1A);

} // namespace theme
