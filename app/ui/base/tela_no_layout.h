#pragma once

// Screens opened inside the main layout. On a wide main window the settings, the inbox,
// the library and the other full screens open in the area beside the rail instead of
// over the chat; `TelasNoLayout` (the window root makes the one its screens share) holds the
// one screen open there. When the layout cannot
// host screens (a narrow window, a process without the chat page), `abrirTela` pushes the
// same screen as an ordinary page. The open screen has its own nested navigator, so back
// first pops inside the area, then closes the screen.

#include "ui/base/servicos_da_interface.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class Navegador;
class QStackedWidget;

enum class DestinoDoTrilho {
    inicio,
    mensagens,
    tarefas,
    biblioteca,
    iaLocal,
    personalizar,
    conexoes,
    ajustes
};

// "ajustes" -> DestinoDoTrilho::ajustes; none for an unknown text.
std::optional<DestinoDoTrilho> destinoDoTrilhoDeTexto(const QString& texto);

struct TelaNoLayout {
    QString id; // "ajustes", "mensagens", "sinapse-<id>", …
    std::function<QWidget*()> construtor;
    std::optional<DestinoDoTrilho> destino;
};

class TelasNoLayout : public QObject {
    Q_OBJECT
public:
    const std::optional<TelaNoLayout>& atual() const { return _atual; }
    bool ativo() const { return _atual.has_value(); }
    int geracao() const { return _geracao; }
    Navegador* navegador() const;
    void definirNavegador(Navegador* n);
    bool hospeda() const { return _hospeda; }
    void definirHospeda(bool hospeda) { _hospeda = hospeda; }
    // The rail destination to highlight: the open screen's, inicio when none is open.
    std::optional<DestinoDoTrilho> destinoDestacado() const;

    void abrir(TelaNoLayout tela);
    void fechar();
    // True when the back action was taken here (a page popped inside the area, or the
    // screen closed); false when no screen is open.
    bool voltar();

Q_SIGNALS:
    void mudou();

private:
    std::optional<TelaNoLayout> _atual;
    int _geracao = 0;
    QPointer<Navegador> _navegador;
    bool _hospeda = false;
};

// The area that shows the open screen: a nested navigator whose first page is an empty
// base ("/fundo-da-area") under the screen's page ("/tela/<id>"). When the base becomes
// current again, the area closes its screen, unless a newer opening replaced it.
class AreaDaTelaNoLayout : public QWidget {
    Q_OBJECT
public:
    // `telas`: the opened screens this area shows one of.
    AreaDaTelaNoLayout(const TelaNoLayout& tela, QWidget* pai = nullptr,
                       TelasNoLayout& telas = servicos_ui::telasNoLayout());
    ~AreaDaTelaNoLayout() override;
    Navegador* navegador() const { return _navegador; }
    int geracao() const { return _geracao; }

private:
    TelasNoLayout& _telas;
    Navegador* _navegador;
    int _geracao;
};

// The host of in-layout screens in the main window: the usual content, replaced by a new
// area at every opening. It hosts while the window is wide; when the window turns narrow
// with a screen open, the screen moves to a full page on the root navigator.
class PalcoDasTelas : public QWidget {
    Q_OBJECT
public:
    // `telas`: the opened screens it shows, and tells whether it hosts them.
    PalcoDasTelas(QWidget* conteudo, QWidget* pai = nullptr,
                  TelasNoLayout& telas = servicos_ui::telasNoLayout());
    ~PalcoDasTelas() override;
    AreaDaTelaNoLayout* area() const { return _area; }
    QWidget* conteudo() const { return _conteudo; }

protected:
    void resizeEvent(QResizeEvent* evento) override;
    void showEvent(QShowEvent* evento) override;

private:
    void _aoMudar();
    void _avaliarHospedagem();

    TelasNoLayout& _telas;
    QStackedWidget* _pilha;
    QPointer<QWidget> _conteudo;
    QPointer<AreaDaTelaNoLayout> _area;
    int _geracaoMostrada = -1;
};

namespace tela_no_layout {

// Opens a screen: in the layout when `telas` is hosted (after popping the navigator back to
// its first page), else as a full page on `navegador` (or the nearest navigator of
// `contexto`); nothing without either.
void abrirTela(QWidget* contexto, const QString& id, std::function<QWidget*()> construtor,
               std::optional<DestinoDoTrilho> destino, Navegador* navegador,
               TelasNoLayout& telas = servicos_ui::telasNoLayout());
// The same with the rail destination as text ("ajustes").
void abrirTela(const QString& id, const std::function<QWidget*()>& construtor, Navegador* navegador,
               const QString& destino, TelasNoLayout& telas = servicos_ui::telasNoLayout());

} // namespace tela_no_layout
