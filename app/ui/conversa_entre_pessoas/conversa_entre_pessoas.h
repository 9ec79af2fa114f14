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
class QVBoxLayout;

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
// the entries and a builder of one message's view; a row is rebuilt only when its entry's
// signature, block flag or separators changed.
class ConversaEntrePessoas : public QWidget {
    Q_OBJECT
public:
    // The view of entry `indice`; `iniciaBloco` from the block rule.
    using Construtor = std::function<QWidget*(int indice, bool iniciaBloco)>;
    // What makes an entry's view change (its text, reactions, state…).
    using Assinatura = std::function<QString(int indice)>;

    explicit ConversaEntrePessoas(QWidget* pai = nullptr);
    ~ConversaEntrePessoas() override;

    void definirVazio(QWidget* vazio);
    void definir(QList<ItemDaConversa> itens, Construtor construtor, Assinatura assinatura,
                 std::optional<QString> primeiraNaoLida = std::nullopt, int naoLidas = 0,
                 std::optional<AtividadeDaConversa> atividade = std::nullopt);

    const QList<ItemDaConversa>& itens() const { return _itens; }
    // The message view of an entry, by id (none when not built).
    QWidget* linha(const QString& mensagemId) const { return _linhas.value(mensagemId); }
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

private:
    // Every row again in the colours of the theme now in use.
    void _reconstruir();
    void _estilizarBotao();
    void _rolou();
    void _posicionarBotao();
    void _atualizarBotao();

    QList<ItemDaConversa> _itens;
    conversa_entre_pessoas::RolagemDaConversa _rolagem;
    QScrollArea* _area = nullptr;
    QWidget* _conteudo = nullptr;
    QVBoxLayout* _coluna = nullptr;
    QWidget* _vazio = nullptr;
    QWidget* _atividade = nullptr;
    QToolButton* _ultima = nullptr;
    QLabel* _selo = nullptr;
    QHash<QString, QWidget*> _linhas; // the row of each entry
    QHash<QString, QString> _chaves;  // what each row was built from
    int _construidas = 0;
    Construtor _construtor;
    Assinatura _assinatura;
    std::optional<QString> _primeiraNaoLida;
    int _naoLidas = 0;
    std::optional<AtividadeDaConversa> _atividadeDada;
    bool _reconstrucaoPendente = false;
};
