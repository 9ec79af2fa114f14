#pragma once

// The application's own title bar (the system one is hidden in the main window): the
// icon, name and version, and the window-level actions. ComandosDaBarraDesktop carries
// the commands the bar and the frame's shortcuts share.

#include <QObject>
#include <QWidget>
#include <functional>

class QToolButton;

struct AcoesDaMoldura {
    std::function<void()> novoChat, voltar, ajustes, relatar, sobre;
};

class LumoraTitleBar : public QWidget {
    Q_OBJECT
public:
    LumoraTitleBar(const QString& versao, AcoesDaMoldura acoes, QWidget* pai = nullptr);
    // The back button follows whether the root navigator can go back.
    void definirPodeVoltar(bool pode);

private:
    QToolButton* _voltar;
};

class ComandosDaBarraDesktop : public QObject {
    Q_OBJECT
public:
    static ComandosDaBarraDesktop& instance();
    // Shows or hides the conversation list.
    void alternarLateral();
    bool lateralVisivel() const { return _lateralVisivel; }
    void reiniciarParaTeste() { _lateralVisivel = true; }
Q_SIGNALS:
    void lateralMudou(bool visivel);

private:
    bool _lateralVisivel = true;
};

namespace lumora_title_bar {
// Toggles full screen of the window that holds `dentro`.
void _alternarTelaCheia(QWidget* dentro);
} // namespace lumora_title_bar
