#pragma once

// The root of every window process: the root navigator, the light and dark themes and
// the text scale, rebuilt when the central state's appearance changes; in the main
// window also the desktop frame with the application's own title bar and the
// window-level shortcuts (Ctrl+N, Ctrl+, , Ctrl+B, F11).

#include "ui/base/lumora_title_bar.h"
#include "ui/base/tema.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class AppState;
class Navegador;
class QVBoxLayout;

struct Aparencia {
    tema::Modo modo = tema::Modo::sistema;
    double escala = 1.0;
    bool configurado = false;
    bool operator==(const Aparencia&) const = default;

    // From the central state: its theme mode, the text scale preference, and whether a
    // provider exists or the welcome was skipped.
    static Aparencia de(AppState& estado);
};

struct ConfigDaRaiz {
    std::function<QWidget*()> inicio; // the home override; none in the main window
    bool moldura = false;             // main window only
    std::optional<tema::Modo> modo;   // messages window only
    double escala = 1.0;              // messages window only
    QString versao;
};

class ParlatroDoDid : public QWidget {
    Q_OBJECT
public:
    explicit ParlatroDoDid(ConfigDaRaiz config, QWidget* pai = nullptr);
    ~ParlatroDoDid() override;

    const Aparencia& aparencia() const { return _aparencia; }
    Navegador* navegador() const { return _navegador; }
    int reconstrucoes() const { return _reconstrucoes; }
    // Runs the frame's actions (as the title bar and shortcuts do).
    const AcoesDaMoldura& acoes() const { return _acoes; }

    // The text scale a page gets for an appearance scale: between it and 1.3 times it.
    static double escalaDasPaginas(double escalaDaAparencia, double escalaDoSistema = 1.0);
    // The messages window's scale from its configuration: 0.5 .. 3.0.
    static double escalaDaJanelaDeMensagens(double escala);

private:
    void _aoMudarEstado();
    void _aplicar();
    QWidget* _inicio() const;

    ConfigDaRaiz _config;
    Aparencia _aparencia;
    Navegador* _navegador = nullptr;
    // The pages and layers over this window, which the title bar's back button reads.
    NavegacaoDaBarraDesktop _paginas;
    AcoesDaMoldura _acoes;
    int _reconstrucoes = 0;
};

class MolduraDesktopLumora : public QWidget {
    Q_OBJECT
public:
    MolduraDesktopLumora(QWidget* conteudo, AcoesDaMoldura acoes, QWidget* pai = nullptr);
    LumoraTitleBar* barra() const { return _barra; }
    // The window edges within 6 pixels of `local` in a window of `tamanho`.
    static Qt::Edges bordasEm(QPoint local, QSize tamanho);

protected:
    bool eventFilter(QObject* alvo, QEvent* evento) override;

private:
    LumoraTitleBar* _barra;
    bool _cursorNaBorda = false;
};

namespace raiz {
// The about dialog (application icon, "v" + version, the tagline).
QWidget* dialogoSobre(const QString& versao, QWidget* pai);
} // namespace raiz
