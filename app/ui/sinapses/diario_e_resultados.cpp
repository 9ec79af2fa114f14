/*
 * Two panel pieces share one cycle: the constructor starts `ler`, which reads asynchronously and
 * hands the outcome to `_mostrar`, which empties the column and fills it again. Each `ler` takes a
 * new number from `_geracao`, and only the read that still holds the latest number may draw. The
 * pieces differ in failure: the logbook says that it could not be read, while the results just
 * show no rows. Both get their reading functions from the services passed in.
 */
#include "ui/sinapses/diario_e_resultados.h"

#include "core/base/assincrono.h"
#include "core/texto/idioma.h"
#include "sinapses/sinapses_estado.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QString kTag = u"[sinapses] "_s;

// Deletes the layout items and takes their widgets off the screen, leaving the layout itself ready
// to be filled again.
void esvaziar(QVBoxLayout* coluna) {
    while (QLayoutItem* item = coluna->takeAt(0)) {
        if (QWidget* w = item->widget()) componentes::tirarDaTela(w);
        delete item;
    }
}

// One round: when, what it did, and the next step (the texts are the model's: plain).
QLabel* rodada(const EntradaDoDiario& e) {
    QLabel* l = componentes::textoSimples(e.quando + u'\n' + e.resumo + u'\n' +
                                              idioma::t(u"Próximo passo"_s) + u": "_s + e.proximo,
                                          tema::Papel::corpo, tema::atual().cores().naSuperficie);
    l->setWordWrap(true);
    l->setObjectName(u"sinapse-diario-entrada"_s);
    return l;
}

// A row the person taps: a document icon and the first line of an answer, two lines at most.
class LinhaDeResultado : public QWidget {
public:
    LinhaDeResultado(const QString& titulo, std::function<void()> aoTocar) : _aoTocar(std::move(aoTocar)) {
        setObjectName(u"sinapse-resultado"_s);
        setCursor(Qt::PointingHandCursor);
        const tema::Cores& c = tema::atual().cores();
        auto* linha = new QHBoxLayout(this);
        linha->setContentsMargins(0, 6, 0, 6);
        linha->setSpacing(12);
        linha->addWidget(componentes::iconeFixo(u"documento"_s, c.naSuperficieVariante, 20), 0, Qt::AlignTop);
        QLabel* texto = componentes::textoSimples(titulo, tema::Papel::corpo, c.naSuperficie);
        texto->setWordWrap(true);
        // The height limit is two line spacings of the label's own font: with a spacing of 18 px
        // it is 36. Longer text wraps and is cut there, while `_titulo` keeps all of it.
        const int duas = texto->fontMetrics().lineSpacing() * 2;
        texto->setMaximumHeight(duas);
        _titulo = titulo;
        linha->addWidget(texto, 1);
    }
    QString titulo() const { return _titulo; }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        // Only the left button counts, and a row without a callback ignores the tap.
        if (e->button() == Qt::LeftButton && _aoTocar) _aoTocar();
    }

private:
    QString _titulo;
    std::function<void()> _aoTocar;
};

} // namespace

DiarioNoPainel::DiarioNoPainel(QString contaId, QString sinapseId, ServicosDaPersonalizacao servicos,
                               QWidget* pai)
    : QWidget(pai), _contaId(std::move(contaId)), _sinapseId(std::move(sinapseId)),
      _servicos(std::move(servicos)) {
    setObjectName(u"sinapse-diario"_s);
    _coluna = new QVBoxLayout(this);
    _coluna->setContentsMargins(0, 0, 0, 0);
    _coluna->setSpacing(8);
    // While the read runs the logbook counts as empty.
    _mostrar(std::nullopt, false);
    assincrono::soltar(ler(), kTag + u"diário: "_s);
}

QCoro::Task<> DiarioNoPainel::ler() {
    // If read 1 is still waiting when read 2 starts, `_geracao` is 2; read 1 then finds 1 != 2 and
    // leaves without drawing, in whichever order they finish.
    const int geracao = ++_geracao;
    _lendo = true;
    QPointer<DiarioNoPainel> eu(this);
    std::optional<CadernoDaSinapse> caderno;
    bool falhou = false;
    try {
        caderno = co_await _servicos.diario.ler(_contaId, _sinapseId);
    } catch (...) {
        falhou = true;
    }
    // The pointer is tested first because `_geracao` belongs to the widget, which may have been
    // destroyed during the wait. An overtaken read also leaves `_lendo` alone, so it stays true
    // until the newest read ends.
    if (!eu || geracao != _geracao) co_return;
    _lendo = false;
    _mostrar(caderno, falhou);
}

void DiarioNoPainel::_mostrar(const std::optional<CadernoDaSinapse>& caderno, bool falhou) {
    esvaziar(_coluna);
    const tema::Cores& c = tema::atual().cores();
    const CadernoDaSinapse vazio;
    // Binds to the logbook read or to an empty one, without a copy, so the code below needs no
    // separate case for a missing logbook.
    const CadernoDaSinapse& d = caderno ? *caderno : vazio;
    if (falhou || d.entradas.isEmpty()) {
        QLabel* aviso =
            componentes::textoSimples(falhou ? idioma::t(u"Não foi possível ler o diário local."_s)
                                             : idioma::t(u"O diário começa na primeira rodada da missão."_s),
                                      tema::Papel::corpo, c.naSuperficieVariante);
        aviso->setObjectName(u"sinapse-diario-aviso"_s);
        aviso->setWordWrap(true);
        _coluna->addWidget(aviso);
    }
    if (falhou) return;
    // The entries come oldest first; a copy is reversed because the logbook passed in is const.
    QList<EntradaDoDiario> recentes = d.entradas;
    std::reverse(recentes.begin(), recentes.end());
    for (int i = 0; i < std::min<qsizetype>(kVisiveis, recentes.size()); ++i)
        _coluna->addWidget(rodada(recentes[i]));
    // The fold appears only if it has something to hold. With 7 rounds, indexes 0 to 4 are shown
    // above and 5 and 6 go inside; with 3 rounds and no summary the method ends here; with 3
    // rounds and a summary the fold holds just the summary.
    if (recentes.size() <= kVisiveis && d.resumo.isEmpty()) return;
    // The rest, folded: the older rounds newest first, then the summary of the oldest.
    auto* abrir = new QToolButton;
    abrir->setObjectName(u"sinapse-diario-tudo"_s);
    abrir->setText(idioma::t(u"Ver todo o diário"_s));
    abrir->setCheckable(true);
    abrir->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    abrir->setArrowType(Qt::RightArrow);
    abrir->setAutoRaise(true);
    auto* resto = new QWidget;
    resto->setObjectName(u"sinapse-diario-resto"_s);
    auto* colunaDoResto = new QVBoxLayout(resto);
    colunaDoResto->setContentsMargins(0, 0, 0, 0);
    colunaDoResto->setSpacing(8);
    for (qsizetype i = kVisiveis; i < recentes.size(); ++i)
        colunaDoResto->addWidget(rodada(recentes[i]));
    if (!d.resumo.isEmpty()) {
        QLabel* resumo = componentes::textoSimples(d.resumo, tema::Papel::corpo, c.naSuperficieVariante);
        resumo->setObjectName(u"sinapse-diario-resumo"_s);
        resumo->setWordWrap(true);
        colunaDoResto->addWidget(resumo);
    }
    // Hidden explicitly before it joins the column, otherwise it would be shown together with its
    // parent; this matches the unchecked button.
    resto->setVisible(false);
    // The lambda uses both raw pointers. One is the sender and the other the context object, so
    // the connection ends as soon as either is destroyed.
    connect(abrir, &QToolButton::toggled, resto, [abrir, resto](bool aberto) {
        resto->setVisible(aberto);
        abrir->setArrowType(aberto ? Qt::DownArrow : Qt::RightArrow);
    });
    _coluna->addWidget(abrir, 0, Qt::AlignLeft);
    _coluna->addWidget(resto);
}

ResultadosDaSinapse::ResultadosDaSinapse(QString sinapseId, ServicosDaPersonalizacao servicos, QWidget* pai)
    : QWidget(pai), _sinapseId(std::move(sinapseId)), _servicos(std::move(servicos)) {
    setObjectName(u"sinapse-resultados"_s);
    _coluna = new QVBoxLayout(this);
    _coluna->setContentsMargins(0, 0, 0, 0);
    _coluna->setSpacing(0);
    assincrono::soltar(ler(), kTag + u"resultados: "_s);
}

QCoro::Task<> ResultadosDaSinapse::ler() {
    const int geracao = ++_geracao;
    _lendo = true;
    QPointer<ResultadosDaSinapse> eu(this);
    const QString conversa = _servicos.estado.conversaDe(_sinapseId);
    QList<Message> mensagens;
    try {
        // A companion without a conversation, or services without a reader, skips the wait and
        // ends with an empty list, which clears the rows.
        if (!conversa.isEmpty() && _servicos.lerMensagens)
            mensagens = co_await _servicos.lerMensagens(conversa);
    } catch (...) {
        // A failed read shows no rows; nothing is reported.
        mensagens.clear();
    }
    if (!eu || geracao != _geracao) co_return;
    _lendo = false;
    _mostrar(mensagens);
}

void ResultadosDaSinapse::_mostrar(const QList<Message>& mensagens) {
    esvaziar(_coluna);
    int linhas = 0;
    // Walks from the end of the list to put the newest first. The limit counts rows made, not
    // messages looked at, so skipped messages do not use up any of the ten.
    for (auto it = mensagens.crbegin(); it != mensagens.crend() && linhas < kMaisLinhas; ++it) {
        if (it->role != u"assistant" || it->status != u"completed") continue;
        QStringList partes;
        for (const ContentPart& p : it->parts)
            if (p.type() == u"text" && p.text()) partes << *p.text();
        // Trimmed before the first line is taken, so leading blank lines do not give an empty
        // title: "\n\nPronto\nDetalhes" gives "Pronto".
        const QString titulo = partes.join(u'\n').trimmed().section(u'\n', 0, 0);
        const QString id = _sinapseId;
        const std::function<void(QString)> abrir = _servicos.abrirSinapse;
        // The row gets copies of the callback and the id, so its tap does not reach back into this
        // widget. It opens the companion, not the particular answer.
        _coluna->addWidget(new LinhaDeResultado(titulo, [abrir, id] {
            if (abrir) abrir(id);
        }));
        ++linhas;
    }
}

QStringList ResultadosDaSinapse::titulos() const {
    QStringList r;
    // Rows are found by object name because their class has no `Q_OBJECT` and `findChildren`
    // cannot pick it by type. The cast relies on no other direct child using the name
    // `sinapse-resultado`.
    for (const auto* l : findChildren<QWidget*>(u"sinapse-resultado"_s, Qt::FindDirectChildrenOnly))
        r << static_cast<const LinhaDeResultado*>(l)->titulo();
    return r;
}
