#pragma once

// How the bubbles of a conversation between people are drawn: where a bubble puts its time
// row, the tail of a block's first bubble, the background pattern, and when the list's
// jump-to-newest button shows. Which messages form a block is the timeline rule
// (core/conversas/conversa_entre_pessoas.h); the time texts are in tiques.h.

#include "core/conversas/conversa_entre_pessoas.h"

#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QLineF>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QPolygonF>
#include <QSize>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QPainter;
class QScrollArea;
class QToolButton;

namespace conversa_entre_pessoas {

// A bubble's body and its time row: the time row always sits on its own line under the body,
// right-aligned, 3 below it.
struct CorpoComHora {
    QSize tamanho;
    QPointF posicaoDoCorpo;
    QPointF posicaoDaHora;
};
inline constexpr int kEspacoAteAHora = 3;
// `minimo`/`maximo` are the incoming limits; the children are measured without the minimum.
CorpoComHora disporCorpoComHora(QSize corpo, QSize hora, QSize minimo, QSize maximo);

// The tail of the first bubble of a block: 6 beyond the top corner on the bubble's side, 9
// high. `proprio`: the person's own bubble, on the right.
QPolygonF caudaDoBalao(qreal largura, bool proprio);
void pintarCaudaDoBalao(QPainter& p, qreal largura, const QColor& cor, bool proprio);

// The background pattern: on a grid of step 44 from (12, 12), a circle of radius 3 and a short
// diagonal stroke beside it.
struct FormasDoPadrao {
    QList<QPointF> circulos; // centres, radius kRaioDoPadrao
    QList<QLineF> linhas;
};
inline constexpr qreal kRaioDoPadrao = 3;
FormasDoPadrao formasDoPadrao(QSizeF tamanho);
void pintarPadraoDaConversa(QPainter& p, QSizeF tamanho, const QColor& cor);
// The whole background: the low surface colour, then the pattern in the primary colour at
// 4.5 % opacity.
void pintarFundoDaConversa(QPainter& p, QSizeF tamanho, const QColor& superficie, const QColor& primaria);

// The list's jump-to-newest state. The list is drawn newest first: offset 0 is the newest
// message; past 180 it is far.
class RolagemDaConversa {
public:
    static constexpr qreal kLonge = 180;
    // On every scroll change; true when the list must repaint. Coming back near clears the
    // count of new messages.
    bool rolou(std::optional<qreal> deslocamento);
    // A message arrived: counted while far (unless own or a system item). True when the list
    // should jump to the newest message (it is near).
    bool chegou(const ItemDaConversa& item);
    bool longe() const { return _longe; }
    int novas() const { return _novas; }

private:
    bool _longe = false;
    int _novas = 0;
};

// "Hoje", "Ontem", else the day in the interface locale's medium form.
QString rotuloDoDia(const QDate& dia, const QDate& hoje);
// "1 mensagem não lida", "2 mensagens não lidas".
QString rotuloDasNaoLidas(int naoLidas);

} // namespace conversa_entre_pessoas

// The centred pill of a day or of the unread count.
class SeparadorDaConversa : public QWidget {
    Q_OBJECT
public:
    explicit SeparadorDaConversa(const QString& rotulo, QWidget* pai = nullptr);
    QString rotulo() const;

private:
    QLabel* _rotulo = nullptr;
};

// What someone is doing now (typing, the team's AI working), drawn as the others' bubble.
struct AtividadeDaConversa {
    QString texto;
    bool ia = false;
};

// The scrolling timeline of a conversation between people: newest at the bottom, a day
// separator before a new day, the unread divider, the activity row, the patterned background;
// it follows new messages while the person is at the bottom and counts the others' messages
// that arrive while they read further up, with a button back to the newest. The host hands it
// the entries and a builder of one message's view. Only the rows in view and a margin around
// them exist: the others are heights (measured once built at this width, else an estimate),
// and the first row in view keeps its place on screen when heights above or below change. A
// row in the window is rebuilt only when its entry's signature, block flag or separators
// changed; the signature is asked only for rows in the window.
class ConversaEntrePessoas : public QWidget {
    Q_OBJECT
public:
    // The view of entry `indice`; `iniciaBloco` from the block rule.
    using Construtor = std::function<QWidget*(int indice, bool iniciaBloco)>;
    // What makes an entry's view change (its text, reactions, state…).
    using Assinatura = std::function<QString(int indice)>;
    // Rows are built this far above and below the view.
    static constexpr int kMargem = 400;

    explicit ConversaEntrePessoas(QWidget* pai = nullptr);
    ~ConversaEntrePessoas() override;

    void definirVazio(QWidget* vazio);
    // An element above the first row (a button for older messages), placed by the list and
    // counted in its height while the caller keeps it shown; none removes it.
    void definirTopo(QWidget* topo);
    void definir(QList<ItemDaConversa> itens, Construtor construtor, Assinatura assinatura,
                 std::optional<QString> primeiraNaoLida = std::nullopt, int naoLidas = 0,
                 std::optional<AtividadeDaConversa> atividade = std::nullopt);

    const QList<ItemDaConversa>& itens() const { return _itens; }
    // The message view of an entry, by id (none when it is not in or near the view).
    QWidget* linha(const QString& mensagemId) const { return _linhas.value(mensagemId); }
    // The rows that exist now.
    int linhasExistentes() const { return int(_linhas.size()); }
    bool longe() const { return _rolagem.longe(); }
    int novas() const { return _rolagem.novas(); }
    QScrollArea* area() const { return _area; }
    QToolButton* botaoDaUltima() const { return _ultima; }
    // Pixels from the newest end.
    int deslocamento() const;
    // Scrolls to `px` above the newest end (0: the newest), at once.
    void rolarPara(int px);
    int linhasConstruidasParaTeste() const { return _construidas; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    bool event(QEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    // Every row again in the colours of the theme now in use.
    void _reconstruir();
    void _estilizarBotao();
    void _rolou();
    void _posicionarBotao();
    void _atualizarBotao();
    // The tops of every entry from the heights known, and the content's height.
    void _calcularTopos();
    int _alturaDe(int i) const;
    // Builds the rows of the window, measures them, drops the rows outside it and places
    // the rest, keeping the first row in view where it was on screen.
    void _preencher();
    struct Ancora {
        QString id;
        int acima = 0; // the row's top minus the scroll value
    };
    // The first row in view, from the entries and tops as they are now.
    std::optional<Ancora> _ancoraAtual() const;
    void _preencherDe(std::optional<Ancora> ancora);
    QString _chaveDe(int i, const QDate& hoje) const;
    QWidget* _construirLinha(int i);
    int _medir(QWidget* linha) const;
    int _larguraDaLinha() const;

    QList<ItemDaConversa> _itens;
    conversa_entre_pessoas::RolagemDaConversa _rolagem;
    QScrollArea* _area = nullptr;
    QWidget* _conteudo = nullptr;
    QWidget* _vazio = nullptr;
    QWidget* _atividade = nullptr;
    QPointer<QWidget> _topo;
    int _alturaDoTopo = 0;
    QToolButton* _ultima = nullptr;
    QLabel* _selo = nullptr;
    QHash<QString, QWidget*> _linhas; // the rows that exist, by entry id
    QHash<QString, QString> _chaves;  // what each of them was built from
    QHash<QString, int> _alturas;     // heights measured at _larguraMedida, by entry id
    int _larguraMedida = -1;
    qint64 _somaMedida = 0; // of _alturas
    int _estimativa = 72;   // the height of a row never built: the mean of those measured
    QList<int> _topos;      // the top of each entry, then the end of the last one
    QList<bool> _dias;      // a day separator above the entry
    QList<bool> _blocos;    // the entry starts a block
    QHash<QString, int> _indices;
    // The flags of each entry with what they were worked out from.
    struct Marcas {
        ItemDaConversa item;
        ItemDaConversa anterior;
        bool temAnterior = false;
        bool dia = false;
        bool bloco = false;
    };
    QHash<QString, Marcas> _marcas;
    int _alturaDaAtividade = 0;
    int _alturaDoConteudo = 0;
    bool _preenchendo = false;
    bool _preenchimentoPendente = false;
    int _construidas = 0;
    Construtor _construtor;
    Assinatura _assinatura;
    std::optional<QString> _primeiraNaoLida;
    int _naoLidas = 0;
    std::optional<AtividadeDaConversa> _atividadeDada;
    bool _reconstrucaoPendente = false;
};
