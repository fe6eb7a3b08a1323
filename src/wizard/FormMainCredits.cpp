// Page three's links: the line that points to the guide for placing decorations, and the
// credits, two centred lines with the e-mail address in the first as a link that underlines
// while the mouse is over it.

#include "platform/QtText.h"
#include "wizard/Controls.h"
#include "wizard/Desktop.h"
#include "wizard/FormMain.h"

#include <QTimer>
#include <QUrl>
#include <system_error>

namespace polyforge {

namespace {

constexpr const char* KGuideName = "placing-decorations.md";

} // namespace

// The guide lies beside the program (the build and the installation put it there); without
// it the line stays plain text.
void TFormMain::InitializeGuideLink() {
    const std::filesystem::path guide = FContext.ProgramFile.parent_path() / KGuideName;
    std::error_code error;
    if (!std::filesystem::is_regular_file(guide, error))
        return;
    FGuideFile = guide;
    TLabel* link = LabelDescriptionPackage2;
    QFont font = link->font();
    font.setUnderline(true);
    link->setFont(font);
    link->SetCaption(link->text());
    QPalette colours = link->palette();
    colours.setColor(QPalette::WindowText, palette().color(QPalette::Link));
    link->setPalette(colours);
    link->setCursor(Qt::PointingHandCursor);
    link->installEventFilter(this);
}

void TFormMain::LabelGuideMouseUp(const QPoint& Position) {
    if (!FGuideFile.empty() && LabelDescriptionPackage2->rect().contains(Position))
        FContext.Desktop.OpenUrl(QUrl::fromLocalFile(FromPath(FGuideFile)));
}

void TFormMain::InitializeCredits() {
    const TCredits& credits = FContext.Credits;
    QString line1 = FromUtf8(credits.Line1);
    const QString email = FromUtf8(credits.Email);
    if (!email.isEmpty() && !line1.contains(email))
        line1 = line1.isEmpty() ? email : line1 + QLatin1Char(' ') + email;
    LabelCredit1_NoLoc->SetCaption(line1);
    LabelCredit2_NoLoc->SetCaption(FromUtf8(credits.Line2));
    LabelEmail_NoLoc->SetCaption(email);
    LabelEmail_NoLoc->setVisible(!email.isEmpty());
    if (email.isEmpty())
        return;
    // The address label lies exactly over the address in the centred first line.
    const QFontMetrics metrics(LabelCredit1_NoLoc->font());
    const QRect line = LabelCredit1_NoLoc->geometry();
    const int start = line.left() + (line.width() - metrics.horizontalAdvance(line1)) / 2;
    const int offset = metrics.horizontalAdvance(line1.left(line1.indexOf(email)));
    LabelEmail_NoLoc->move(start + offset, line.top());
    SetEmailHover(false);
}

void TFormMain::SetEmailHover(bool Hover) {
    FEmailHover = Hover;
    QFont font = LabelEmail_NoLoc->font();
    font.setUnderline(Hover);
    LabelEmail_NoLoc->setFont(font);
    QPalette colours = LabelEmail_NoLoc->palette();
    colours.setColor(QPalette::WindowText,
                     Hover ? QColor(Qt::blue) : palette().color(QPalette::WindowText));
    LabelEmail_NoLoc->setPalette(colours);
}

void TFormMain::LabelEmail_NoLocMouseMove(const QPoint& Position) {
    if (!LabelEmail_NoLoc->rect().contains(Position))
        return;
    if (!FEmailHover)
        SetEmailHover(true);
    TimerEmail->start();
}

void TFormMain::TimerEmailTimer() {
    const QPoint position = LabelEmail_NoLoc->mapFromGlobal(FContext.Desktop.CursorPosition());
    if (LabelEmail_NoLoc->rect().contains(position))
        return;
    SetEmailHover(false);
    TimerEmail->stop();
}

void TFormMain::LabelEmail_NoLocMouseUp(const QPoint& Position) {
    if (LabelEmail_NoLoc->rect().contains(Position))
        FContext.Desktop.OpenUrl(QUrl(QStringLiteral("mailto:") + LabelEmail_NoLoc->text()));
}

} // namespace polyforge
