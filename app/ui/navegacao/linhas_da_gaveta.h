#pragma once

// The pieces of the conversation drawer that show one thing each: a conversation's row,
// a group's header and the row that opens the archived section. They are built from plain
// values the drawer fills in and report what the person does by signals.

#include "core/conversas/status_na_lista.h"
#include "core/terminal/conexao_automatica.h"

#include <QPoint>
#include <QString>
#include <QWidget>
#include <optional>

class PontoDoToque;
class QLabel;
class QTimer;
class QToolButton;

namespace linhas_da_gaveta {

// The private drag type of a conversation row: its id, never plain text, so a text dragged
// in from elsewhere is never taken for a conversation.
inline constexpr const char* tipoDoArrasto = "application/x-lumora-conversa";
// A dragged folder header: the folder's name.
inline constexpr const char* tipoDoArrastoDePasta = "application/x-lumora-pasta";

// Mode colours of a row's left mark.
inline constexpr QRgb corZu = 0xFF16A34A, corCodigo = 0xFF2563EB, corMcp = 0xFF0F766E;
inline constexpr QRgb corSsh = 0xFF2DD4BF, corOrigem = 0xFFD97706, corSoltar = 0xFF2563EB;

inline constexpr int alturaDaLinha = 33;
inline constexpr int alturaDoCabecalho = 30;

} // namespace linhas_da_gaveta

struct DadosDaLinha {
    QString id;
    QString titulo;
    QString quando;
    bool fixada = false;
    bool soNesteAparelho = false;
    bool modoZu = false;
    bool modoCodigo = false;
    bool comMcp = false;
    // Who opened the conversation; "" for none.
    QString origem;
    StatusNaLista status = StatusNaLista::nenhum;
    bool ativa = false;
    bool recuada = false;
    bool lugarSsh = false;
};

// One conversation, 33 high. A press, a secondary click, the "more" button, the menu key
// and Shift+F10 each say what the person asked for; unless the row is on an SSH place it
// can be dragged onto a folder header.
class LinhaDaConversa : public QWidget {
    Q_OBJECT
public:
    explicit LinhaDaConversa(DadosDaLinha dados, QWidget* pai = nullptr);
    const DadosDaLinha& dados() const { return _dados; }
    // The left mark: "status", "premio", "terminal", "hub", "servidor", "celular" or "conversa".
    QString marcaDaEsquerda() const;
    // The colour of the running spinner (the mode colour, else none).
    std::optional<QColor> corDoModo() const;

Q_SIGNALS:
    void abrir();
    void menu(QPoint global);

protected:
    void paintEvent(QPaintEvent* evento) override;
    void mousePressEvent(QMouseEvent* evento) override;
    void mouseMoveEvent(QMouseEvent* evento) override;
    void mouseReleaseEvent(QMouseEvent* evento) override;
    void contextMenuEvent(QContextMenuEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;

private:
    DadosDaLinha _dados;
    QToolButton* _mais = nullptr;
    // A long press opens the menu where the row was last pressed.
    PontoDoToque* _ponto = nullptr;
    QTimer* _pressaoLonga = nullptr;
    QPoint _inicioDoToque;
    bool _apertada = false;
    bool _arrastando = false;
};

struct ResumoDoCabecalho {
    int rodando = 0;
    StatusNaLista status = StatusNaLista::nenhum;
};

struct DadosDoCabecalho {
    QString chave;
    QString titulo;
    std::optional<QString> subtitulo;
    ResumoDoCabecalho resumo;
    bool pastaAusente = false;
    bool fixadas = false;
    bool ehPasta = false;
    bool ssh = false;
    bool naNuvem = false;
    std::optional<bool> conectado;
    bool falhouConexao = false;
    EstadoAutoConexao autoConexao = EstadoAutoConexao::desligada;
    QString rotuloDoHost;
    bool deOutroAparelho = false;
    int quantidade = 0;
    bool recolhido = false;
    // Which operations the drawer offers (folders only, reconnect only when needed).
    bool aceitaSoltar = false;
    bool comNovaConversa = false;
    bool comMenu = false;
    bool comReconectar = false;
    bool reconectando = false;
};

namespace linhas_da_gaveta {

// The connection dot's tooltip (translated).
QString textoDaConexao(const DadosDoCabecalho& d);
// The dot: trying, trouble, hollow (no answer) or its fill.
enum class Ponto { tentando, vazio, conectado, problema, desconectado };
Ponto pontoDe(const DadosDoCabecalho& d);

} // namespace linhas_da_gaveta

// A group's header: chevron, marks, place and dot, title, badges, count and, while the
// pointer is over it, the add and menu buttons.
class CabecalhoDoGrupo : public QWidget {
    Q_OBJECT
public:
    explicit CabecalhoDoGrupo(DadosDoCabecalho dados, QWidget* pai = nullptr);
    const DadosDoCabecalho& dados() const { return _dados; }
    bool sobre() const { return _sobre; }
    QPoint ultimoToque() const { return _ultimoToque; }

Q_SIGNALS:
    void tocar();
    void soltarConversa(QString id);
    void novaConversa();
    void menu(QPoint global);
    void reconectar();
    // Another folder's header was dropped on this folder's header.
    void soltarPasta(QString arrastada);

protected:
    void paintEvent(QPaintEvent* evento) override;
    void enterEvent(QEnterEvent* evento) override;
    void leaveEvent(QEvent* evento) override;
    void mousePressEvent(QMouseEvent* evento) override;
    void mouseMoveEvent(QMouseEvent* evento) override;
    void mouseReleaseEvent(QMouseEvent* evento) override;
    void contextMenuEvent(QContextMenuEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;
    void dragEnterEvent(QDragEnterEvent* evento) override;
    void dragLeaveEvent(QDragLeaveEvent* evento) override;
    void dropEvent(QDropEvent* evento) override;

private:
    void _mostrarBotoes(bool mostrar);
    DadosDoCabecalho _dados;
    QToolButton* _novo = nullptr;
    QToolButton* _menu = nullptr;
    void _arrastar();
    bool _sobre = false;
    bool _soltando = false;
    // A folder hovering over this header: the line above it.
    bool _pastaPorCima = false;
    bool _apertado = false;
    bool _arrastando = false;
    QPoint _inicioDoToque;
    QPoint _ultimoToque;
};

// The row that opens and closes the archived section: "Arquivados (n)".
class LinhaDosArquivados : public QWidget {
    Q_OBJECT
public:
    LinhaDosArquivados(int quantidade, bool recolhido, QWidget* pai = nullptr);
    QString texto() const;

Q_SIGNALS:
    void tocar();

protected:
    void mouseReleaseEvent(QMouseEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;

private:
    int _quantidade;
    bool _recolhido;
};

// What a shared AI room's row shows, from the team inbox's room.
struct DadosDaSala {
    QString id;
    // The room's name (plain text), else "Conversa compartilhada".
    QString titulo;
    // The team's name; "" for a personal share.
    QString equipe;
    QString quando;
    qint64 naoLidas = 0;
    bool silenciada = false;
    // Its mirror is the open conversation.
    bool ativa = false;
    // Everything the row shows.
    QString chave() const;
};

// A shared AI room among the chats, 33 high: the people mark, the name, the team on hover,
// the unread count (else the time). A press, Enter or Space opens the room.
class LinhaDaSalaCompartilhada : public QWidget {
    Q_OBJECT
public:
    explicit LinhaDaSalaCompartilhada(DadosDaSala dados, QWidget* pai = nullptr);
    const DadosDaSala& dados() const { return _dados; }

Q_SIGNALS:
    void abrir();

protected:
    void paintEvent(QPaintEvent* evento) override;
    void mousePressEvent(QMouseEvent* evento) override;
    void mouseReleaseEvent(QMouseEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;

private:
    DadosDaSala _dados;
    bool _apertada = false;
};
