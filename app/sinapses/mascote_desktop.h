#pragma once

// The desktop mascot: its own process, started with "--lumora-mascote=<state file>".
// So far the window shows the mascot figure from the state file's presence; the
// switching on and off by the main process arrives with the companions. The window is
// the host's mascot panel, driven over "lumora/sinapse_janela".

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace mascote_desktop {

// The trimmed rest of the first argument starting with "--lumora-mascote=", or none when
// there is none or it is empty.
std::optional<QString> caminhoDoMascote(const QStringList& argumentos);

// Builds the mascot's view in `janela` (the host's panel) for the JSON state file at
// `caminho`, sizes it, and has the host make it transparent, show it without focus and
// take the pointer on the figure only. Throws when the file cannot be read as a JSON
// object or the host refuses.
QCoro::Task<QWidget*> iniciarJanelaDoMascote(QString caminho, QWidget* janela);

} // namespace mascote_desktop

class MascoteDesktop {
public:
    static MascoteDesktop& instance();
    // Switches the desktop mascot process on or off.
    QCoro::Task<> ligar(bool ligado);
    bool ligado() const { return _ligado; }

private:
    bool _ligado = false;
};
