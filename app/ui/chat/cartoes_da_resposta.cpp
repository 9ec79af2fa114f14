/*
 * Builds the cards shown under a chat answer: a task card, a file-edits card and a tools card,
 * with the header line, rows, change badge and coloured diff they are made of. Each card keeps its
 * input data and an open flag, and a change to either ends in its _desenhar(), which replaces the
 * header and then rebuilds or updates the body. The open state is read from an EstadoDasSanfonas
 * under the card's key and written back when the user toggles. Buttons start coroutines that hold
 * the card in a QPointer, because it can be destroyed while a question or a job is awaited. The
 * functions in cartoes_da_resposta hold the shared wording and counting rules, plus hooks whose
 * stored function can be replaced.
 */
#include "ui/chat/cartoes_da_resposta.h"

#include "core/base/assincrono.h"
#include "core/base/erros.h"
#include "core/documentos/previa.h"
#include "core/registros/leitura_da_execucao.h"
#include "core/texto/idioma.h"
#include "core/turno/conclusao_tarefa.h"
#include "data/store.h"
#include "plataforma/recursos.h"
#include "ui/arquivos/previa_page.h"
#include "ui/base/animacao.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/componentes.h"
#include "ui/base/contexto_conversa.h"
#include "ui/base/tema.h"
#include "ui/chat/sanfona_de_acoes.h"
#include "ui/conta/dialogos_da_conta.h"
#include "ui/mensagem/midias_da_mensagem.h"
#include "ui/mensagem/respostas_intercaladas.h"
#include "ui/tarefas/icone_atividade.h"

#include <QDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSet>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

// Rows the edits card shows before its "show more" button takes over. With 7 edits, rows 0 to 3
// are visible and the button offers the other 3.
constexpr int kLinhasVisiveis = 4;
// These three colours are constants and stay the same on the light and the dark theme, unlike the
// ones read from tema::atual().cores().
const QColor kAzulCinza(0x5872A8);
const QColor kVerde(0x328465);
const QColor kAmbar(0xB45309);

// Takes both forms untranslated and passes the chosen one through idioma::t. Only exactly 1 uses
// the singular, so 0 takes the plural.
QString contado(qint64 n, const QString& singular, const QString& plural) {
    return QString::number(n) + u' ' + (n == 1 ? idioma::t(singular) : idioma::t(plural));
}

// The colour is written into the style sheet when the label is made, so a later change of theme
// reaches it only once the label is built again.
QLabel* rotulo(const QString& texto, const QColor& cor, tema::Papel papel = tema::Papel::legenda) {
    QLabel* l = componentes::rotuloDeTexto(texto);
    l->setFont(tema::atual().fonte(papel));
    l->setStyleSheet(u"color: %1; background: transparent; border: none;"_s.arg(tema::css(cor)));
    return l;
}

// A one-line label that cuts its text with an ellipsis at the width it gets.
class RotuloDeUmaLinha : public QLabel {
public:
    // The Ignored policy lets a layout make the label narrower than its text, which is what gives
    // the cut something to do. Plain text format keeps markup inside a title or a tool name from
    // being rendered.
    explicit RotuloDeUmaLinha(const QString& texto) : _inteiro(texto) {
        setTextFormat(Qt::PlainText);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setMinimumWidth(24);
        setText(texto);
    }
    // The uncut text. QLabel::text() may hold the shortened form, so code that needs the real
    // title or summary has to read this one.
    const QString& inteiro() const { return _inteiro; }
    // Stores the whole text first, because sizeHint() and resizeEvent() both work from _inteiro. A
    // label that has no width yet gets the full text, and the first resize cuts it.
    // updateGeometry() tells the layout that the hint has changed.
    void definir(const QString& texto) {
        _inteiro = texto;
        setText(width() > 0 ? fontMetrics().elidedText(texto, Qt::ElideRight, width()) : texto);
        updateGeometry();
    }
    // Measured on the whole text. The base class would measure what is on display, so a label that
    // was cut once would go on asking for the shorter width.
    QSize sizeHint() const override {
        return {fontMetrics().horizontalAdvance(_inteiro) + 2, fontMetrics().height()};
    }

protected:
    // Each cut starts again from _inteiro and not from the text on display, so a label that grows
    // gets its missing letters back.
    void resizeEvent(QResizeEvent* e) override {
        QLabel::resizeEvent(e);
        setText(fontMetrics().elidedText(_inteiro, Qt::ElideRight, width()));
    }

private:
    QString _inteiro;
};

QLabel* iconeFixo(const QString& nome, const QColor& cor, int lado) {
    auto* l = new QLabel;
    l->setFixedSize(lado, lado);
    l->setPixmap(recursos::iconeDaInterface(nome, cor).pixmap(lado, lado));
    l->setStyleSheet(u"background: transparent; border: none;"_s);
    // Keeps the icon's name readable on the widget, since a pixmap does not tell which icon it
    // came from.
    l->setProperty("icone", nome);
    return l;
}

// The style rule is bound to the frame's object name, so the name must be set before this call.
// The name selector also keeps the border and background from spreading to frames nested inside
// the card.
void estilizarCartao(QFrame* f) {
    const tema::Cores& c = tema::atual().cores();
    f->setAttribute(Qt::WA_StyledBackground);
    f->setStyleSheet(u"QFrame#%1 { background: %2; border: 1px solid %3; border-radius: %4px; }"_s.arg(
        f->objectName(), tema::css(c.containerMaisBaixo), tema::css(c.cartaoBorda),
        QString::number(tema::raio::cartaoDeFerramenta)));
}

// The body of an open card: a thin vertical line at its left, then the content.
QWidget* corpoComLinha(QVBoxLayout** dentro) {
    const tema::Cores& c = tema::atual().cores();
    // Returned without a parent: the caller has to put it in a layout, which then owns it.
    auto* caixa = new QWidget;
    auto* linha = new QHBoxLayout(caixa);
    linha->setContentsMargins(tema::espaco::p, 0, 0, tema::espaco::xs);
    linha->setSpacing(tema::espaco::p);
    auto* traco = new QFrame;
    traco->setFixedWidth(1);
    traco->setStyleSheet(u"background: %1; border: none;"_s.arg(tema::css(c.divisor)));
    linha->addWidget(traco);
    // This inner column is what the caller receives through dentro and fills. It belongs to the
    // returned box, so it must not be deleted or used after the box is gone.
    auto* coluna = new QVBoxLayout;
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(tema::espaco::xs);
    linha->addLayout(coluna, 1);
    *dentro = coluna;
    return caixa;
}

// The papel string both styles the button and picks the icon colour: on a "preenchido" button the
// icon takes the colour meant for drawing on the primary one. A null papel counts as not filled,
// and an empty icone leaves the button with text alone.
QPushButton* botaoPequeno(const QString& id, const QString& texto, const QString& icone = {},
                          const char* papel = nullptr) {
    auto* b = componentes::botao(texto, papel);
    b->setObjectName(id);
    b->setCursor(Qt::PointingHandCursor);
    if (!icone.isEmpty()) {
        const tema::Cores& c = tema::atual().cores();
        const bool cheio = papel && qstrcmp(papel, "preenchido") == 0;
        b->setIcon(recursos::iconeDaInterface(icone, cheio ? c.naPrimaria : c.primaria));
    }
    return b;
}

// Turns an exception into text for the user. The two project types carry their own message;
// anything else falls back to what(), read as UTF-8, with known technical prefixes removed.
QString falhaDe(const std::exception& e) {
    if (const auto* x = dynamic_cast<const ErroDeEstado*>(&e)) return x->mensagem();
    if (const auto* x = dynamic_cast<const ErroDeArgumento*>(&e)) return x->mensagem();
    // The prefixes are tried once each, in list order. "Bad state: Exception: x" therefore becomes
    // "x", while "Exception: Bad state: x" becomes "Bad state: x", because the first prefix had
    // already been tried.
    QString s = QString::fromUtf8(e.what());
    for (const QString& p :
         {u"Bad state: "_s, u"Exception: "_s, u"FormatException: "_s, u"FileSystemException: "_s})
        if (s.startsWith(p)) s.remove(0, p.size());
    return s;
}

QColor corDoTom(TomDaLinha tom) {
    return execucao_visual::corDoTom(tom, tema::atual().cores());
}

// The switch has no default, so a compiler that checks enums can point out a tone added later. The
// return after it covers a value outside the enum and gives the neutral icon.
QString iconeDoTom(TomDaLinha tom) {
    switch (tom) {
    case TomDaLinha::sucesso:
        return u"verificado"_s;
    case TomDaLinha::neutro:
        return u"radio_desligado"_s;
    case TomDaLinha::atencao:
        return u"aviso"_s;
    case TomDaLinha::falha:
        return u"cancelar"_s;
    }
    return u"radio_desligado"_s;
}

// A missing key gives an empty string, which the callers take as "leave this line out".
QString textoDeJson(const Json& registro, const char* chave) {
    const Json* v = json::campo(registro, chave);
    return v ? json::qs(*v) : QString();
}

// A missing key or a value that is not an array gives an empty list, and elements that are not
// strings are skipped: ["a", 3, "b"] gives a and b.
QStringList listaDeJson(const Json& registro, const char* chave) {
    QStringList r;
    const Json* v = json::campo(registro, chave);
    if (v && v->is_array())
        for (const Json& x : *v)
            if (x.is_string()) r << json::qs(x);
    return r;
}

// Trims the end only. QString::trimmed() would also eat the indentation of the first line of a
// tool's output.
QString semEspacoNoFim(QString s) {
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1).isSpace())
        --n;
    s.truncate(n);
    return s;
}

// A tap on a row's head line.
class ToqueNaCabeca : public QObject {
public:
    // The filter is a child of pai, so it is destroyed along with the row whose method the action
    // calls.
    ToqueNaCabeca(std::function<void()> acao, QObject* pai) : QObject(pai), _acao(std::move(acao)) {}

protected:
    // Sees the mouse events that reach the head line itself. The chevron inside it is a button
    // that takes its own clicks, so one click there does not toggle the row twice. The event type
    // is tested before the cast, as other events are not QMouseEvent objects.
    bool eventFilter(QObject* alvo, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
            _acao();
            return true;
        }
        return QObject::eventFilter(alvo, e);
    }

private:
    std::function<void()> _acao;
};

} // namespace

// ---- Shared rules

namespace cartoes_da_resposta {

// Stages in which work is still going on. The task card relies on this in three places: to spin
// its icon, to notice a run that stopped halfway, and to ignore a late working stage after a
// completion.
bool etapaDeTrabalho(const QString& e) {
    static const QStringList trabalho = {u"analisando"_s,  u"planejando"_s, u"executando"_s,
                                         u"verificando"_s, u"revisando"_s,  u"recuperando"_s};
    return trabalho.contains(e);
}

// A failed or cancelled stage is deliberately not counted here: CartaoDeTarefa::_seguir() treats
// those as news that replaces a completion seen earlier.
bool etapaFinal(const QString& e) {
    return e == u"concluida"_s || e == u"desfeita"_s;
}

// A state not listed here is returned as it came, so a new value in the record still shows up on
// the card.
QString rotuloDaPromocao(const QString& e) {
    if (e == u"trabalhando") return idioma::t(u"Trabalhando na área isolada"_s);
    if (e == u"conferindo") return idioma::t(u"Conferindo o destino"_s);
    if (e == u"aplicando") return idioma::t(u"Aplicando ao projeto"_s);
    if (e == u"aplicada") return idioma::t(u"Aplicada ao projeto"_s);
    if (e == u"preservada") return idioma::t(u"Área preservada para revisão"_s);
    if (e == u"conflito") return idioma::t(u"Conflito preservado"_s);
    if (e == u"direta") return idioma::t(u"Edição direta no projeto"_s);
    return e;
}

// An entry is a letter, a tab and a path: "A\tsrc/a.cpp" gives "criado · src/a.cpp". Letters other
// than A and D read as edited.
QString rotuloDaMudanca(const QString& entrada) {
    QStringList partes = entrada.split(u'\t');
    // split() returns at least one part, even for an empty string, so takeFirst() has something to
    // take.
    const QString letra = partes.takeFirst();
    // Joining with tabs restores a path that contains tabs itself. An entry with no tab at all is
    // shown whole as the path.
    const QString caminho = partes.isEmpty() ? entrada : partes.join(u'\t');
    const QString tipo = letra == u"A"   ? idioma::t(u"criado"_s)
                         : letra == u"D" ? idioma::t(u"removido"_s)
                                         : idioma::t(u"editado"_s);
    return tipo + u" · "_s + caminho;
}

// A state outside the four listed ones, an empty one included, reads as still running.
QString rotuloEstadoDiario(const QString& e) {
    if (e == u"concluida") return idioma::t(u"Confirmado"_s);
    if (e == u"falhou") return idioma::t(u"Falhou"_s);
    if (e == u"incerta") return idioma::t(u"Estado incerto"_s);
    if (e == u"preservada") return idioma::t(u"Preservado"_s);
    return idioma::t(u"Em execução"_s);
}

// Makes the one-line summary for the header from the first source that has something to say: the
// reason for a stop, then the proof of the run, then counts of the actions, and at last the text
// of the request.
QString resumoDaTarefa(const ExecucaoDaTarefa& execucao, const QList<AcaoDaIa>& acoes) {
    // A run that stopped short names why: that is what its folded line is for.
    if (const QStringList motivos = chat_page::motivosDaParada(execucao); !motivos.isEmpty())
        return motivos.first();
    QStringList pecas;
    // With a proof present the function returns inside this block, so the action counts below are
    // not mixed with what the proof states.
    if (const std::optional<ComprovanteDaTarefa> p = execucao.comprovante()) {
        pecas << (p->persistenciaConfirmada ? idioma::t(u"Persistência confirmada"_s)
                                            : idioma::t(u"Persistência não confirmada"_s));
        if (!p->arquivosPersistidos.isEmpty())
            pecas << contado(p->arquivosPersistidos.size(), u"arquivo persistido"_s,
                             u"arquivos persistidos"_s);
        if (!p->verificacoes.isEmpty())
            pecas << contado(p->verificacoes.size(), u"verificação aprovada"_s, u"verificações aprovadas"_s);
        if (p->estado == u"transferida") pecas << idioma::t(u"Handoff recuperável"_s);
        return pecas.join(u" · "_s);
    }
    qint64 confirmadas = 0;
    qint64 falhas = 0;
    // A set, because one file can be edited several times. Two confirmed edits of a.cpp and one of
    // b.cpp give "3 ações confirmadas · 2 arquivos alterados".
    QSet<QString> arquivos;
    for (const AcaoDaIa& a : acoes) {
        // A failed action adds to the failures and nothing else; its path does not count as a
        // changed file.
        if (!a.ok()) {
            ++falhas;
            continue;
        }
        ++confirmadas;
        const QString caminho = a.detalhe().trimmed();
        if (!caminho.isEmpty() && chat_page::acaoEhEdicaoDeArquivo(a)) arquivos.insert(caminho);
    }
    if (confirmadas > 0) pecas << contado(confirmadas, u"ação confirmada"_s, u"ações confirmadas"_s);
    if (!arquivos.isEmpty())
        pecas << contado(arquivos.size(), u"arquivo alterado"_s, u"arquivos alterados"_s);
    if (falhas > 0) pecas << contado(falhas, u"falha"_s, u"falhas"_s);
    // No action was confirmed and none failed, so there is nothing to count and the request itself
    // names the task.
    if (pecas.isEmpty()) return execucao.pedido();
    return pecas.join(u" · "_s);
}

// Empty when the record has no "checkpoint" field, or when deJson() gives nothing back for it. The
// field is parsed anew on each call, so the result matches the record as it is now.
std::optional<CheckpointDoTurno> checkpointDoRegistro(const ExecucaoDaTarefa& execucao) {
    const Json* c = json::campo(execucao.toJson(), "checkpoint");
    return c ? CheckpointDoTurno::deJson(*c) : std::nullopt;
}

int arquivosADesfazer(const CheckpointDoTurno& checkpoint) {
    // Files already put back are not undone again: the question counts what will change.
    int n = 0;
    // Of five files, if four changed and one of those is already restored, the result is 3.
    for (const ArquivoDoCheckpoint& a : checkpoint.arquivos)
        if (a.mudou() && !a.restaurado) ++n;
    return n;
}

// Sums the added and removed lines that the actions report in their difference text: "+12 -3" and
// "+4 -1" give {16, 4}.
std::pair<qint64, qint64> totais(const QList<AcaoDaIa>& acoes) {
    // Both numbers are needed, plus first, with white space between them. A text such as "+12"
    // alone does not match and adds nothing to either sum.
    static const QRegularExpression par(uR"(\+(\d+)\s+-(\d+))"_s);
    qint64 mais = 0;
    qint64 menos = 0;
    for (const AcaoDaIa& a : acoes) {
        const QRegularExpressionMatch m = par.match(a.diferenca());
        if (!m.hasMatch()) continue;
        bool ok1 = false;
        bool ok2 = false;
        // toLongLong() fails on a number too large for 64 bits. That side is then left out, while
        // the other side still counts.
        const qint64 x = m.captured(1).toLongLong(&ok1);
        const qint64 y = m.captured(2).toLongLong(&ok2);
        if (ok1) mais += x;
        if (ok2) menos += y;
    }
    return {mais, menos};
}

// The time for a count grows with the distance, whichever way it goes, within limits. A step of 5
// gives 365 and is raised to 380, a step of 50 gives 770, and a step of 200 gives 2120 and is cut
// to 1450.
qint64 duracaoDaContagem(qint64 de, qint64 ate) {
    const qint64 d = std::llabs(ate - de) * 9 + 320;
    return std::clamp<qint64>(d, 380, 1450);
}

// Returns a reference to one shared function object, so assigning through it changes how the cards
// in this program ask their yes-or-no questions. The default opens the account dialog's
// confirmation and passes its answer on.
Pergunta& perguntar() {
    static Pergunta f = [](QWidget* contexto, QString nome, QString titulo, QString texto, QString nao,
                           QString sim) -> QCoro::Task<bool> {
        // The lambda captures nothing and takes its arguments by value, so they live in the
        // coroutine's frame for as long as the dialog stays open.
        auto p = dialogos_da_conta::confirmar(contexto, nome, titulo, texto, nao, sim, false);
        co_return co_await std::move(p);
    };
    return f;
}

// A replaceable hook like perguntar(). LinhaDeAcao::testar() calls whatever is stored here at that
// moment. The default hands the file over twice, as a local-file URL and as the plain path.
std::function<QCoro::Task<>(QWidget*, QString, QString)>& testarNoLumora() {
    static std::function<QCoro::Task<>(QWidget*, QString, QString)> f = [](QWidget* ancora, QString arquivo,
                                                                           QString titulo) -> QCoro::Task<> {
        auto t = previa_page::testarUriNoLumora(ancora, QUrl::fromLocalFile(arquivo), titulo, arquivo);
        co_await std::move(t);
    };
    return f;
}

// The counterpart for the browser. It takes no title, so the two hooks have different signatures
// and cannot be swapped for one another.
std::function<QCoro::Task<>(QWidget*, QString)>& testarNoNavegador() {
    static std::function<QCoro::Task<>(QWidget*, QString)> f = [](QWidget* ancora,
                                                                  QString arquivo) -> QCoro::Task<> {
        auto t =
            previa_page::testarUriNoNavegador(ancora, QUrl::fromLocalFile(arquivo), arquivo, false, false);
        co_await std::move(t);
    };
    return f;
}

} // namespace cartoes_da_resposta

using namespace cartoes_da_resposta;

// ---- Header line

LinhaDeBloco::LinhaDeBloco(QWidget* icone, const QString& titulo, const QString& resumo,
                           const QColor& corDoTitulo, std::optional<QColor> corDoResumo,
                           const QList<QWidget*>& finais, bool aberto, std::function<void()> aoTocar,
                           QWidget* pai)
    : QWidget(pai), _corDoTitulo(corDoTitulo),
      _corDoResumo(corDoResumo.value_or(tema::atual().cores().naSuperficieVariante)), _aberto(aberto),
      _aoTocar(std::move(aoTocar)) {
    setObjectName(u"linha-de-bloco"_s);
    setMinimumHeight(28);
    setCursor(Qt::PointingHandCursor);
    // Tab can bring the focus here while a mouse click does not, and keyPressEvent() then lets the
    // keyboard do what a click does.
    setFocusPolicy(Qt::TabFocus);
    // The labels may show shortened text, so the accessible name is built from the full title and
    // summary.
    setAccessibleName(resumo.isEmpty() ? titulo : titulo + u" · "_s + resumo);
    auto* linha = new QHBoxLayout(this);
    linha->setContentsMargins(0, 2, 0, 2);
    linha->setSpacing(tema::espaco::p);
    // The box keeps its 18 by 18 pixels even when no icon is passed, so titles line up from card
    // to card.
    auto* caixaDoIcone = new QWidget;
    caixaDoIcone->setFixedSize(18, 18);
    auto* dentro = new QHBoxLayout(caixaDoIcone);
    dentro->setContentsMargins(0, 0, 0, 0);
    if (icone) dentro->addWidget(icone, 0, Qt::AlignCenter);
    linha->addWidget(caixaDoIcone);
    _titulo = new RotuloDeUmaLinha(titulo);
    _titulo->setObjectName(u"titulo"_s);
    QFont f = tema::atual().fonte(tema::Papel::corpo);
    f.setWeight(QFont::DemiBold);
    _titulo->setFont(f);
    _titulo->setStyleSheet(u"color: %1; background: transparent;"_s.arg(tema::css(corDoTitulo)));
    _resumo = new RotuloDeUmaLinha(resumo);
    _resumo->setObjectName(u"resumo"_s);
    _resumo->setFont(tema::atual().fonte(tema::Papel::legenda));
    _resumo->setStyleSheet(u"color: %1; background: transparent;"_s.arg(tema::css(_corDoResumo)));
    // Title and summary share the width 3 to 2; the title takes all of it alone.
    linha->addWidget(_titulo, 3);
    if (!resumo.isEmpty())
        linha->addWidget(_resumo, 2);
    else
        _resumo->hide();
    // Adding these widgets to the layout gives them to this line, so they go away with it. A card
    // that replaces its header must therefore make new badges and buttons too.
    for (QWidget* w : finais)
        linha->addWidget(w, 0, Qt::AlignVCenter);
    // The arrow is chosen once, from the value of aberto at construction. Nothing here updates it,
    // which is why the cards build a new line whenever they open or fold.
    linha->addWidget(
        iconeFixo(aberto ? u"seta_cima"_s : u"seta_baixo"_s, tema::atual().cores().naSuperficieVariante, 16));
}

// The cast holds because the constructor creates _titulo as a RotuloDeUmaLinha. The result is the
// full text even when the screen shows a cut one.
QString LinhaDeBloco::titulo() const {
    return static_cast<RotuloDeUmaLinha*>(_titulo)->inteiro();
}

QString LinhaDeBloco::resumo() const {
    return static_cast<RotuloDeUmaLinha*>(_resumo)->inteiro();
}

// Shared by the mouse and the keyboard. A line made without a callback simply does nothing.
void LinhaDeBloco::tocar() {
    if (_aoTocar) _aoTocar();
}

// A release outside the line does not count, so the user can press, drag away and let go without
// toggling the card.
void LinhaDeBloco::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) {
        // Accepted before tocar(), not after: the callbacks of the cards redraw, and a redraw
        // takes this very line off the screen.
        e->accept();
        tocar();
        return;
    }
    QWidget::mouseReleaseEvent(e);
}

void LinhaDeBloco::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) {
        tocar();
        return;
    }
    QWidget::keyPressEvent(e);
}

// ---- Section of the task card

SecaoDaTarefa::SecaoDaTarefa(const QString& titulo, QList<LinhaDaSecao> linhas, bool recolhida,
                             const QString& identidade, QWidget* pai, EstadoDasSanfonas& sanfonas)
    : QWidget(pai), _sanfonas(sanfonas), _titulo(titulo), _linhas(std::move(linhas)),
      _recolhivel(recolhida || !identidade.isEmpty()), _identidade(identidade) {
    // A section can fold if it starts folded or has an identity under which its state is
    // remembered. Otherwise its header is a plain bold label with no button.
    setObjectName(u"secao"_s);
    // CartaoDeTarefa::secao() finds sections by this property. It holds the bare title, without
    // the count that the foldable header adds.
    setProperty("titulo", titulo);
    const tema::Cores& c = tema::atual().cores();
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(tema::espaco::xxs);
    if (_recolhivel) {
        // A state remembered from an earlier toggle wins over recolhida, which is only the
        // starting point. The task card rebuilds its sections on each redraw, so without this
        // lookup an opened section would fold at the next update.
        _aberta = _sanfonas.aberta(identidade).value_or(!recolhida);
        _botao = new QToolButton;
        _botao->setObjectName(u"cabecalho-da-secao"_s);
        _botao->setAutoRaise(true);
        _botao->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        _botao->setCursor(Qt::PointingHandCursor);
        _botao->setText(componentes::textoDeBotao(cabecalho()));
        _botao->setStyleSheet(
            u"QToolButton { color: %1; border: none; padding: 0px; font-weight: 600; }"_s.arg(
                tema::css(c.naSuperficie)));
        connect(_botao, &QToolButton::clicked, this, &SecaoDaTarefa::alternar);
        coluna->addWidget(_botao, 0, Qt::AlignLeft);
    } else {
        QLabel* t = rotulo(titulo, c.naSuperficie);
        t->setObjectName(u"titulo-da-secao"_s);
        QFont f = t->font();
        f.setBold(true);
        t->setFont(f);
        coluna->addWidget(t);
    }
    _corpo = new QWidget;
    auto* dentro = new QVBoxLayout(_corpo);
    dentro->setContentsMargins(0, 0, 0, 0);
    dentro->setSpacing(tema::espaco::xxs);
    for (const LinhaDaSecao& l : _linhas) {
        auto* fila = new QHBoxLayout;
        fila->setSpacing(tema::espaco::p);
        // A colour or an icon given on the line takes precedence. When one is missing it is
        // derived from the line's tone, independently of the other.
        const QColor corDoIcone = l.cor.value_or(corDoTom(l.tom));
        QLabel* icone = iconeFixo(l.icone.isEmpty() ? iconeDoTom(l.tom) : l.icone, corDoIcone, 14);
        if (!l.dica.isEmpty()) icone->setToolTip(componentes::dicaLiteral(l.dica));
        fila->addWidget(icone, 0, Qt::AlignTop);
        // Failure lines use the full error colour, and the rest use the surface colour at 82%
        // opacity, so failures stand out in a long list.
        QColor corDoTexto = c.naSuperficie;
        if (l.tom == TomDaLinha::falha)
            corDoTexto = c.erro;
        else
            corDoTexto.setAlphaF(0.82);
        QLabel* texto = rotulo(l.texto, corDoTexto);
        texto->setObjectName(u"linha-da-secao"_s);
        texto->setWordWrap(true);
        fila->addWidget(texto, 1);
        dentro->addLayout(fila);
    }
    // Placed in the layout before _desenharLinhas() sets its visibility: a widget shown while it
    // has no parent would appear as a window of its own.
    coluna->addWidget(_corpo);
    _desenharLinhas();
}

// A foldable section tells its size even when folded, for example "Evidências executadas · 3".
QString SecaoDaTarefa::cabecalho() const {
    if (!_recolhivel) return _titulo;
    return _titulo + u" · "_s + QString::number(_linhas.size());
}

QStringList SecaoDaTarefa::textos() const {
    QStringList r;
    for (const LinhaDaSecao& l : _linhas)
        r << l.texto;
    return r;
}

// Does nothing on a fixed section. Otherwise the new state is drawn and then stored under the
// section's own identity, so it outlives this widget.
void SecaoDaTarefa::alternar() {
    if (!_recolhivel) return;
    _aberta = !_aberta;
    _desenharLinhas();
    _sanfonas.definir(_identidade, _aberta);
}

// Works for both kinds of section: _botao exists only on a foldable one, so the arrow is skipped
// when there is none.
void SecaoDaTarefa::_desenharLinhas() {
    _corpo->setVisible(_aberta);
    if (_botao)
        _botao->setIcon(recursos::iconeDaInterface(_aberta ? u"seta_cima"_s : u"seta_baixo"_s,
                                                   tema::atual().cores().naSuperficieVariante));
}

// ---- Task card

CartaoDeTarefa::CartaoDeTarefa(EntradasDoCartaoDeTarefa entradas, QWidget* pai, EstadoDasSanfonas& sanfonas)
    : QFrame(pai), _e(std::move(entradas)), _sanfonas(sanfonas) {
    // The object name comes first because estilizarCartao() builds its selector from it.
    setObjectName(u"cartao-de-tarefa"_s);
    estilizarCartao(this);
    _aberto = _sanfonas.aberta(_e.chave).value_or(false);
    // _etapaVisual is the stage on display, and it can differ from the one in the record once a
    // completion has been seen; _seguir() decides when it moves. Both members need a value before
    // the first _desenhar().
    _etapaVisual = _e.execucao.etapaEfetiva();
    _conclusaoVista = etapaFinal(_etapaVisual);
    _coluna = new QVBoxLayout(this);
    _coluna->setContentsMargins(tema::espaco::m, tema::espaco::xs, tema::espaco::m, tema::espaco::xs);
    _coluna->setSpacing(tema::espaco::xs);
    _desenhar();
}

// _seguir() has to run before _desenhar(), since the drawing takes its icon and title from the
// stage that _seguir() settles.
void CartaoDeTarefa::definir(EntradasDoCartaoDeTarefa entradas) {
    _e = std::move(entradas);
    _seguir(_e.execucao.etapaEfetiva());
    _desenhar();
}

// Decides which stage the card shows. Traced: "concluida" then "verificando" stays on "concluida";
// "concluida" then "falhou" shows "falhou" and clears the flag, so a "verificando" after that is
// shown as itself.
void CartaoDeTarefa::_seguir(const QString& etapa) {
    if (etapaFinal(etapa)) {
        _conclusaoVista = true;
        _etapaVisual = etapa;
    } else if (_conclusaoVista && etapaDeTrabalho(etapa)) {
        // A finished job's record passing through a working stage again (a late verification
        // pass) keeps the card on its finished stage.
    } else {
        // Any other stage is the record's last word: a failure after a completion shows as
        // the failure, never as a green check.
        _conclusaoVista = false;
        _etapaVisual = etapa;
    }
}

// A working stage in the record with no stream feeding it means the run stopped. This reads the
// record's stage and not the displayed one.
bool CartaoDeTarefa::_paradaNoMeio() const {
    return !_e.transmitindo && etapaDeTrabalho(_e.execucao.etapaEfetiva());
}

QString CartaoDeTarefa::titulo() const {
    return _cabecalho ? _cabecalho->titulo() : QString();
}

// Compares with the title as translated for the screen, and searches nested children too. The
// result is null when the card has no section of that title, as with a card that was folded from
// the start.
SecaoDaTarefa* CartaoDeTarefa::secao(const QString& titulo) const {
    for (SecaoDaTarefa* s : findChildren<SecaoDaTarefa*>())
        if (s->property("titulo").toString() == titulo) return s;
    return nullptr;
}

// Toggling rebuilds the header and the body, as the body exists only while the card is open. The
// new state is then remembered under the card's key.
void CartaoDeTarefa::alternar() {
    _aberto = !_aberto;
    _desenhar();
    _sanfonas.definir(_e.chave, _aberto);
}

void CartaoDeTarefa::_desenhar() {
    const tema::Cores& c = tema::atual().cores();
    // The old header and body leave the screen before their replacements are made, and the
    // pointers are cleared so that a folded card is not left pointing at its former body.
    if (_cabecalho) componentes::tirarDaTela(_cabecalho);
    if (_caixa) componentes::tirarDaTela(_caixa);
    _cabecalho = nullptr;
    _caixa = nullptr;

    const QString efetiva = _e.execucao.etapaEfetiva();
    QWidget* icone = nullptr;
    TomDaLinha tom = TomDaLinha::neutro;
    // The order of these branches matters. A completion already seen comes first, so a late
    // verification pass keeps the green check even while it streams. After that a live working
    // stage spins, and a failure is tested before the broad pause case below, which would
    // otherwise take it.
    if (_conclusaoVista && _etapaVisual != u"desfeita") {
        _icone = u"concluida"_s;
        icone = iconeFixo(u"verificado"_s, kVerde, 18);
        tom = TomDaLinha::sucesso;
    } else if (_e.transmitindo && etapaDeTrabalho(efetiva)) {
        _icone = u"girando"_s;
        icone = new IconeDeAtividade({.ferramenta = u"validar_projeto"_s, .tamanho = 18, .rodando = true});
    } else if (_etapaVisual == u"falhou") {
        _icone = u"falha"_s;
        icone = new IconeDeAtividade({.ferramenta = u"validar_projeto"_s, .erro = true, .tamanho = 18});
        tom = TomDaLinha::falha;
    } else if (_etapaVisual != u"transferida" && _etapaVisual != u"desfeita" &&
               _etapaVisual != u"cancelada") {
        // Reached by a working stage that nobody streams, and also by stage names this chain does
        // not list: they show as a pause and not as some result.
        _icone = u"pausa"_s;
        icone = iconeFixo(u"pausa"_s, kAmbar, 18);
        tom = TomDaLinha::atencao;
    } else if (_etapaVisual == u"transferida") {
        _icone = u"refazer"_s;
        icone = iconeFixo(u"refazer"_s, kAzulCinza, 18);
    } else if (_etapaVisual == u"desfeita") {
        _icone = u"desfazer"_s;
        icone = iconeFixo(u"desfazer"_s, kAzulCinza, 18);
    } else {
        // Of the three stages held back from the pause case, two have their own branch above, so
        // what arrives here is "cancelada".
        _icone = u"bloqueada"_s;
        icone = iconeFixo(u"cancelar"_s, kAzulCinza, 18);
    }
    QString titulo;
    // The stage's usual label would suggest that work goes on, so a stopped run gets its own
    // title. Whether the record can be resumed picks between the two wordings.
    if (_paradaNoMeio())
        titulo = _e.execucao.podeRetomar() ? idioma::t(u"Execução pronta para retomar"_s)
                                           : idioma::t(u"Parou antes de terminar"_s);
    else
        titulo = contexto_conversa::rotuloDaEtapa(_etapaVisual, false);
    QList<QWidget*> finais;
    if (_e.aoAbrirTarefas) {
        auto* b = new QToolButton;
        b->setObjectName(u"abrir-tarefas"_s);
        b->setAutoRaise(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setToolTip(idioma::t(u"Abrir tarefas"_s));
        b->setAccessibleName(idioma::t(u"Abrir tarefas"_s));
        b->setIcon(recursos::iconeDaInterface(u"lista"_s, c.naSuperficieVariante));
        b->setIconSize(QSize(16, 16));
        // The callback is copied into the connection, so the button does not reach into _e when it
        // is pressed.
        connect(b, &QToolButton::clicked, this, [f = _e.aoAbrirTarefas] { f(); });
        finais << b;
    }
    // The header holds this guarded pointer and not a bare this, so a click that arrives after the
    // card is destroyed finds null and does nothing.
    QPointer<CartaoDeTarefa> eu = this;
    _cabecalho = new LinhaDeBloco(icone, titulo, resumoDaTarefa(_e.execucao, _e.acoes),
                                  tom == TomDaLinha::falha ? c.erro : c.naSuperficieVariante, std::nullopt,
                                  finais, _aberto, [eu] {
                                      if (eu) eu->alternar();
                                  });
    _coluna->addWidget(_cabecalho);
    // The body is built only when the card is open, so a folded card pays for its header alone,
    // even with a long diary.
    if (_aberto) {
        _caixa = _corpo();
        // A record with nothing more to show opens on its header alone.
        if (_caixa->layout()->count() == 0) _caixa->hide();
        _coluna->addWidget(_caixa);
    }
}

// Fills the body from the record in a fixed order of blocks. A block must add to col only when it
// has something to show: _desenhar() counts the items of this layout and hides the body when there
// are none.
QWidget* CartaoDeTarefa::_corpo() {
    const tema::Cores& c = tema::atual().cores();
    const ExecucaoDaTarefa& x = _e.execucao;
    const Json& registro = x.toJson();
    auto* caixa = new QWidget;
    caixa->setObjectName(u"corpo-da-tarefa"_s);
    auto* col = new QVBoxLayout(caixa);
    col->setContentsMargins(26, 0, 0, tema::espaco::xs);
    col->setSpacing(tema::espaco::p);
    QPointer<CartaoDeTarefa> eu = this;

    // A run that stopped short says why, as its record keeps it.
    const QStringList motivos = chat_page::motivosDaParada(x);
    // The same list is used again further down: when reasons are shown here, the section of
    // pending items is left out so the card does not say the same thing twice.
    if (!motivos.isEmpty()) {
        QLabel* motivo = rotulo(motivos.join(u'\n'), c.naSuperficie, tema::Papel::corpo);
        motivo->setObjectName(u"motivo-da-tarefa"_s);
        motivo->setWordWrap(true);
        col->addWidget(motivo);
    }
    // 1. The isolated work area and its promotion.
    const QString promocao = textoDeJson(registro, "estado_da_promocao");
    // The state of the promotion decides whether this section exists. The destination, the area's
    // label, its reason and its changes merely add lines to it when their fields are filled.
    if (!promocao.isEmpty()) {
        QStringList textos;
        const QString destino = textoDeJson(registro, "destino_da_tarefa");
        if (!destino.isEmpty()) textos << idioma::t(u"Destino"_s) + u": "_s + destino;
        const QString rotuloDaArea = textoDeJson(registro, "rotulo_area_isolada");
        if (!rotuloDaArea.isEmpty())
            textos << (textoDeJson(registro, "tipo_area_isolada") == u"worktree"
                           ? idioma::t(u"Worktree Git"_s)
                           : idioma::t(u"Cofre local"_s)) +
                          u" · "_s + rotuloDaArea;
        textos << rotuloDaPromocao(promocao);
        // Why an applied area stayed on disk (the task's own commits in it).
        if (const QString motivo = textoDeJson(registro, "motivo_da_area"); !motivo.isEmpty())
            textos << motivo;
        for (const QString& m : listaDeJson(registro, "mudancas_na_area"))
            textos << rotuloDaMudanca(m);
        // One colour serves the icons of the whole section, chosen by the state: error for a
        // conflict, green once applied, muted for anything else.
        const QColor cor = promocao == u"conflito"   ? c.erro
                           : promocao == u"aplicada" ? kVerde
                                                     : c.naSuperficieVariante;
        QList<LinhaDaSecao> linhas;
        for (const QString& t : textos)
            linhas << LinhaDaSecao{
                t, TomDaLinha::neutro, x.edicaoDireta() ? u"editar"_s : u"escudo"_s, cor, {}};
        col->addWidget(new SecaoDaTarefa(idioma::t(u"Área de trabalho"_s), linhas));
    }
    // 2. The isolated area's folder.
    if (_e.aoAbrirAreaIsolada) {
        auto* b = botaoPequeno(u"abrir-area-isolada"_s, idioma::t(u"Abrir área isolada"_s), u"pasta"_s);
        // The callback receives the card itself, so the guard is needed to avoid handing over a
        // pointer to a destroyed widget.
        connect(b, &QPushButton::clicked, this, [eu, f = _e.aoAbrirAreaIsolada] {
            if (eu) f(eu);
        });
        col->addWidget(b, 0, Qt::AlignLeft);
    }
    // 3. The verifiable summary of the proof.
    if (x.comprovante()) {
        QList<LinhaDaSecao> linhas;
        // Icon and colour stay empty here, so SecaoDaTarefa derives both from the tone of the
        // line.
        for (const LinhaVisual& l : execucao_visual::itensDoResumoVerificavel(x))
            linhas << LinhaDaSecao{l.texto, l.tom, {}, {}, {}};
        col->addWidget(new SecaoDaTarefa(idioma::t(u"Resumo verificável"_s), linhas));
    }
    // 4. The completion criteria.
    if (const QList<EstadoDeCriterio> criterios = execucao_visual::estadoDosCriterios(x, _e.acoes);
        !criterios.isEmpty()) {
        QList<LinhaDaSecao> linhas;
        for (const EstadoDeCriterio& k : criterios) {
            // The last value of each line becomes the icon's tooltip. It puts the state into
            // words, which the text of the criterion itself does not do.
            switch (k.estado) {
            case EstadoDoCriterio::cumprido:
                linhas << LinhaDaSecao{ConclusaoDeterministica::paraPessoa(k.texto),
                                       TomDaLinha::sucesso,
                                       u"check"_s,
                                       {},
                                       idioma::t(u"cumprido"_s)};
                break;
            case EstadoDoCriterio::naoCumprido:
                linhas << LinhaDaSecao{ConclusaoDeterministica::paraPessoa(k.texto),
                                       TomDaLinha::falha,
                                       u"fechar"_s,
                                       {},
                                       idioma::t(u"não cumprido"_s)};
                break;
            case EstadoDoCriterio::naoVerificado:
                linhas << LinhaDaSecao{ConclusaoDeterministica::paraPessoa(k.texto),
                                       TomDaLinha::neutro,
                                       u"interrogacao"_s,
                                       {},
                                       idioma::t(u"não verificado"_s)};
                break;
            }
        }
        col->addWidget(new SecaoDaTarefa(idioma::t(u"Critérios de conclusão"_s), linhas));
    }
    // 5. The evidences, folded.
    if (const QStringList evidencias = x.evidencias(); !evidencias.isEmpty()) {
        QList<LinhaDaSecao> linhas;
        for (const QString& ev : evidencias) {
            const LinhaVisual l = execucao_visual::lerEvidencia(ev);
            linhas << LinhaDaSecao{l.texto, l.tom, {}, {}, {}};
        }
        // The suffix gives this section a key apart from the card's own and from those of the
        // diary and the checkpoint, so each of them remembers its fold separately.
        col->addWidget(new SecaoDaTarefa(idioma::t(u"Evidências executadas"_s), linhas, true,
                                         _e.chave + u"#evidencias"_s, nullptr, _sanfonas));
    }
    // 6. What is still missing (of a stopped run, already said above as why it stopped).
    if (const QStringList pendencias = x.pendencias(); !pendencias.isEmpty() && motivos.isEmpty()) {
        QList<LinhaDaSecao> linhas;
        for (const QString& p : pendencias)
            linhas << LinhaDaSecao{
                ConclusaoDeterministica::paraPessoa(p), TomDaLinha::neutro, u"aviso"_s, kAmbar, {}};
        col->addWidget(new SecaoDaTarefa(idioma::t(u"O que ainda falta"_s), linhas));
    }
    // 7. Automatic engine switches: the models only for an administrator.
    if (const Json* trocas = json::campo(registro, "trocas_de_motor");
        trocas && trocas->is_array() && !trocas->empty()) {
        QList<LinhaDaSecao> linhas;
        for (const Json& t : *trocas) {
            // Entries that are not objects have no fields to read, so they are passed over.
            if (!t.is_object()) continue;
            const QString motivo = textoDeJson(t, "motivo");
            // An administrator sees "old → new — reason", others a general sentence with the same
            // reason. Both sides are made QString explicitly, so the conditional has one type
            // whatever type the concatenation yields.
            const QString texto =
                _e.souAdmin ? QString(textoDeJson(t, "modelo_anterior") + u" → "_s +
                                      textoDeJson(t, "modelo_novo") + u" — "_s + motivo)
                            : QString(idioma::t(u"Alternativa automática ativada"_s) + u" — "_s + motivo);
            linhas << LinhaDaSecao{texto, TomDaLinha::neutro, u"rota"_s, c.naSuperficieVariante, {}};
        }
        // Tested again after the loop: an array that is not empty can still hold no object, and
        // then the section would have a title and no lines.
        if (!linhas.isEmpty())
            col->addWidget(new SecaoDaTarefa(idioma::t(u"Trocas automáticas de motor"_s), linhas));
    }
    // 8. The safe resume point.
    if (const QString ponto = x.pontoSeguro(); !ponto.isEmpty())
        col->addWidget(new SecaoDaTarefa(
            idioma::t(u"Ponto seguro de retomada"_s),
            {LinhaDaSecao{ponto, TomDaLinha::neutro, u"marcado"_s, c.naSuperficieVariante, {}}}));
    // 9. The durable diary, folded.
    if (const QList<RegistroDoDiario> diario = x.diario(); !diario.isEmpty()) {
        QList<LinhaDaSecao> linhas;
        for (const RegistroDoDiario& r : diario) {
            // States outside these three, "preservada" among them, get the neutral tone, while the
            // wording comes from rotuloEstadoDiario().
            const TomDaLinha tom = r.estado == u"concluida" ? TomDaLinha::sucesso
                                   : r.estado == u"falhou"  ? TomDaLinha::falha
                                   : r.estado == u"incerta" ? TomDaLinha::atencao
                                                            : TomDaLinha::neutro;
            linhas << LinhaDaSecao{rotuloEstadoDiario(r.estado) + u" — "_s + r.rotulo, tom, {}, {}, {}};
        }
        col->addWidget(new SecaoDaTarefa(idioma::t(u"Diário persistente"_s), linhas, true,
                                         _e.chave + u"#diario"_s, nullptr, _sanfonas));
    }
    // 10. The local checkpoint, folded.
    const std::optional<CheckpointDoTurno> checkpoint = checkpointDoRegistro(x);
    if (checkpoint && !checkpoint->arquivos.isEmpty()) {
        QList<LinhaDaSecao> linhas;
        for (const ArquivoDoCheckpoint& a : checkpoint->arquivos) {
            QString texto = a.caminho;
            // A restored file shows just that, even if the record also keeps an error for it.
            if (a.restaurado)
                texto += u" — "_s + idioma::t(u"restaurado"_s);
            else if (!a.erro.isEmpty())
                texto += u" — "_s + a.erro;
            linhas << LinhaDaSecao{texto, TomDaLinha::neutro, u"atualizar"_s, c.naSuperficieVariante, {}};
        }
        col->addWidget(new SecaoDaTarefa(idioma::t(u"Checkpoint local"_s), linhas, true,
                                         _e.chave + u"#checkpoint"_s, nullptr, _sanfonas));
    }
    // 11. Undo the turn.
    if (_e.aoDesfazerTurno && checkpoint && checkpoint->podeDesfazer()) {
        // Reached only with a callback to call, a checkpoint that could be read, and a checkpoint
        // that says it can be undone. The button starts the question and does not undo anything by
        // itself.
        auto* b =
            botaoPequeno(u"desfazer-turno"_s, idioma::t(u"Desfazer alterações deste turno"_s), u"desfazer"_s);
        connect(b, &QPushButton::clicked, this, [eu] {
            if (eu) assincrono::soltar(eu->confirmarDesfazer(), u"[chat] desfazer turno: "_s);
        });
        col->addWidget(b, 0, Qt::AlignLeft);
    }
    // 12. Resume a stopped run.
    if (x.podeRetomar()) {
        // The three buttons share one row, and any answer to a resume appears below it. The diary
        // button needs no callback, so it is there even when the other two are not.
        auto* fila = new QHBoxLayout;
        fila->setSpacing(8);
        if (_e.aoRetomar) {
            auto* b =
                botaoPequeno(u"retomar"_s, idioma::t(u"Continuar com segurança"_s), u"play"_s, "preenchido");
            QPointer<QPushButton> botao = b;
            connect(b, &QPushButton::clicked, this, [eu, botao, f = _e.aoRetomar] {
                // Disabled at once, so a second press cannot start another resume while the first
                // is still awaited.
                if (botao) botao->setEnabled(false);
                // The lambda takes what it needs as parameters and captures nothing. Captures live
                // in the closure object, which is gone once this statement ends, while parameters
                // are copied into the coroutine's frame and survive the wait.
                assincrono::soltar(
                    [](std::function<QCoro::Task<QString>()> retomar, QPointer<CartaoDeTarefa> cartao,
                       QPointer<QPushButton> b) -> QCoro::Task<> {
                        auto tarefa = retomar();
                        const QString recusa = co_await std::move(tarefa);
                        // A redraw during the wait may have replaced the button, and the card
                        // itself may be gone, so both are checked separately after the wait.
                        if (b) b->setEnabled(true);
                        if (!cartao) co_return;
                        // A press never passes without a word: the refusal shows on the card.
                        cartao->_respostaDaRetomada = recusa;
                        // The text is kept in the card as well as on the label, so a label made by
                        // a later redraw starts with it. An empty answer means there is nothing to
                        // report and hides the label.
                        if (cartao->_rotuloDaRetomada) {
                            cartao->_rotuloDaRetomada->setText(recusa);
                            cartao->_rotuloDaRetomada->setVisible(!recusa.isEmpty());
                        }
                    }(f, eu, botao),
                    u"[chat] retomar: "_s);
            });
            fila->addWidget(b);
        }
        auto* diario = botaoPequeno(u"revisar-diario"_s, idioma::t(u"Revisar diário"_s));
        connect(diario, &QPushButton::clicked, this, [eu] {
            if (eu) eu->revisarDiario();
        });
        fila->addWidget(diario);
        if (_e.aoCancelarRetomada) {
            auto* b = botaoPequeno(u"cancelar-retomada"_s, idioma::t(u"Cancelar retomada"_s), u"fechar"_s);
            connect(b, &QPushButton::clicked, this, [eu] {
                if (eu) assincrono::soltar(eu->confirmarCancelamento(), u"[chat] cancelar retomada: "_s);
            });
            fila->addWidget(b);
        }
        fila->addStretch();
        col->addLayout(fila);
        if (_e.aoRetomar) {
            QLabel* dito = rotulo(_respostaDaRetomada, c.naSuperficieVariante);
            dito->setObjectName(u"resposta-da-retomada"_s);
            dito->setWordWrap(true);
            // Starts hidden unless an earlier press left an answer. The pointer stored next is how
            // the pending coroutine finds the label that is now on screen.
            dito->setVisible(!_respostaDaRetomada.isEmpty());
            _rotuloDaRetomada = dito;
            col->addWidget(dito);
        }
    }
    return caixa;
}

// Asks, runs the undo and reports the outcome. The checkpoint is read from the record again here,
// so the number in the question fits the record at the time of the press and not at the time of
// the drawing.
QCoro::Task<> CartaoDeTarefa::confirmarDesfazer() {
    const std::optional<CheckpointDoTurno> checkpoint = checkpointDoRegistro(_e.execucao);
    if (!checkpoint || !_e.aoDesfazerTurno) co_return;
    const int n = arquivosADesfazer(*checkpoint);
    const QString texto = QString::number(n) + u' ' +
                          idioma::t(u"arquivo(s) voltarão ao estado anterior."_s) + u' ' +
                          idioma::t(u"Se algum deles mudou depois, o Lumora não vai sobrescrever."_s);
    QPointer<CartaoDeTarefa> eu = this;
    auto pergunta = perguntar()(this, u"desfazer-turno"_s, idioma::t(u"Desfazer alterações deste turno?"_s),
                                texto, idioma::t(u"Cancelar"_s), idioma::t(u"Desfazer"_s));
    const bool sim = co_await std::move(pergunta);
    // The card may have been destroyed while the dialog was open, so this test has to come before
    // _e or another member is touched.
    if (!sim || !eu) co_return;
    // Copied into the coroutine's frame, so the function object stays alive through the second
    // wait even if the card is destroyed or gets new entries.
    const auto desfazer = _e.aoDesfazerTurno;
    QString aviso;
    // An exception is turned into the same kind of notice that the callback may return, and an
    // empty text stays silent. The notice needs the card as its place, hence the second test of eu
    // after the second wait.
    try {
        auto tarefa = desfazer();
        aviso = co_await std::move(tarefa);
    } catch (const std::exception& e) {
        aviso = falhaDe(e);
    }
    if (eu && !aviso.isEmpty()) AvisoNoTopo::avisarNoTopo(eu, aviso);
}

// Asks first and acts only on a yes. The callback is taken from the card after the answer, so it
// is the one from the latest definir().
QCoro::Task<> CartaoDeTarefa::confirmarCancelamento() {
    if (!_e.aoCancelarRetomada) co_return;
    QPointer<CartaoDeTarefa> eu = this;
    const QString texto =
        idioma::t(u"Cancelar a retomada não desfaz nenhum arquivo."_s) + u' ' +
        idioma::t(u"O diário e os checkpoints continuam salvos para revisão, mas a tarefa não "
                  u"será continuada automaticamente."_s);
    auto pergunta = perguntar()(this, u"cancelar-retomada"_s, idioma::t(u"Cancelar a retomada?"_s), texto,
                                idioma::t(u"Voltar"_s), idioma::t(u"Cancelar retomada"_s));
    const bool sim = co_await std::move(pergunta);
    if (!sim || !eu) co_return;
    eu->_e.aoCancelarRetomada();
}

void CartaoDeTarefa::revisarDiario() {
    const tema::Cores& c = tema::atual().cores();
    // The dialog hangs on the window and not on the card, so it stays open when the card is
    // redrawn or removed. Its rows are a snapshot: entries added to the diary later do not appear
    // in it.
    auto* dialogo = new QDialog(window());
    dialogo->setObjectName(u"diario-da-execucao"_s);
    dialogo->setAttribute(Qt::WA_DeleteOnClose);
    dialogo->setWindowTitle(idioma::t(u"Diário da execução"_s));
    auto* col = new QVBoxLayout(dialogo);
    QLabel* titulo = rotulo(idioma::t(u"Diário da execução"_s), c.naSuperficie, tema::Papel::tituloDeDialogo);
    col->addWidget(titulo);
    auto* lista = new QScrollArea;
    lista->setObjectName(u"entradas-do-diario"_s);
    lista->setFixedSize(520, 280);
    lista->setWidgetResizable(true);
    lista->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* conteudo = new QWidget;
    auto* linhas = new QVBoxLayout(conteudo);
    linhas->setContentsMargins(0, 0, 0, 0);
    linhas->setSpacing(0);
    // The divider goes before a row, except the first, so the list neither starts nor ends with
    // one.
    bool primeira = true;
    for (const RegistroDoDiario& r : _e.execucao.diario()) {
        if (!primeira) {
            auto* divisor = new QFrame;
            divisor->setFixedHeight(1);
            divisor->setStyleSheet(u"background: %1; border: none;"_s.arg(tema::css(c.divisor)));
            linhas->addWidget(divisor);
        }
        primeira = false;
        // The state comes first, then the detail and the output when they are not empty, each on a
        // line of its own.
        QStringList subtitulo{rotuloEstadoDiario(r.estado)};
        if (!r.detalhe.isEmpty()) subtitulo << r.detalhe;
        if (!r.saida.isEmpty()) subtitulo << r.saida;
        const QString icone = r.estado == u"concluida" ? u"check"_s
                              : r.estado == u"incerta" ? u"interrogacao"_s
                              : r.estado == u"falhou"  ? u"erro"_s
                                                       : u"relogio"_s;
        const QColor cor = r.estado == u"falhou"      ? c.erro
                           : r.estado == u"concluida" ? kVerde
                                                      : c.naSuperficieVariante;
        auto* linha = new QWidget;
        linha->setObjectName(u"entrada-do-diario"_s);
        // The row's whole text is stored as a property and as the accessible name, so it can be
        // read without collecting it from the two labels.
        const QString inteiro = r.rotulo + u'\n' + subtitulo.join(u'\n');
        linha->setProperty("texto", inteiro);
        linha->setAccessibleName(inteiro);
        auto* fila = new QHBoxLayout(linha);
        fila->setContentsMargins(tema::espaco::p, tema::espaco::p, tema::espaco::p, tema::espaco::p);
        fila->setSpacing(tema::espaco::m);
        fila->addWidget(iconeFixo(icone, cor, 20), 0, Qt::AlignTop);
        auto* textos = new QVBoxLayout;
        textos->setSpacing(2);
        QLabel* titulo = rotulo(r.rotulo, c.naSuperficie, tema::Papel::corpo);
        titulo->setWordWrap(true);
        textos->addWidget(titulo);
        QLabel* sub = rotulo(subtitulo.join(u'\n'), c.naSuperficieVariante);
        sub->setWordWrap(true);
        textos->addWidget(sub);
        fila->addLayout(textos, 1);
        linhas->addWidget(linha);
    }
    // Takes up the spare height, so a short diary stays at the top and its rows are not stretched
    // apart.
    linhas->addStretch();
    lista->setWidget(conteudo);
    col->addWidget(lista);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    auto* fechar = botaoPequeno(u"fechar"_s, idioma::t(u"Fechar"_s));
    connect(fechar, &QPushButton::clicked, dialogo, &QDialog::accept);
    botoes->addWidget(fechar);
    col->addLayout(botoes);
    // open() returns at once and leaves the dialog on screen after this method has ended. That is
    // why it lives on the heap and deletes itself on closing.
    dialogo->open();
}

// ---- Change badge

QColor Diferenca::verde() {
    // The dark theme gets a lighter tone. The coloured diff uses the same two functions, so the
    // badge and the painted lines agree.
    return tema::atual().escuro() ? QColor(0x6FCF97) : QColor(0x1E7B45);
}

QColor Diferenca::vermelho() {
    return tema::atual().escuro() ? QColor(0xEB8686) : QColor(0xB3261E);
}

Diferenca::Diferenca(const QString& texto, bool destacada, QWidget* pai)
    : QWidget(pai), _destacada(destacada) {
    setObjectName(u"diferenca"_s);
    auto* fila = new QHBoxLayout(this);
    fila->setContentsMargins(0, 0, 0, 0);
    fila->setSpacing(4);
    // Makes one half of the badge; both halves differ only in colour and name. In the highlighted
    // form the background is the text colour at 14% opacity.
    const auto parte = [&](const QColor& cor, const char* nome) {
        QLabel* l = componentes::rotuloDeTexto();
        l->setObjectName(QString::fromLatin1(nome));
        QFont f = tema::atual().fonte(destacada ? tema::Papel::corpo : tema::Papel::legenda);
        f.setBold(true);
        l->setFont(f);
        QColor fundo = cor;
        fundo.setAlphaF(0.14);
        l->setStyleSheet(destacada
                             ? u"color: %1; background: %2; border-radius: 8px; padding: 1px 6px;"_s.arg(
                                   tema::css(cor), tema::css(fundo))
                             : u"color: %1; background: transparent;"_s.arg(tema::css(cor)));
        fila->addWidget(l);
        return l;
    };
    _rotuloMais = parte(verde(), "mais");
    _rotuloMenos = parte(vermelho(), "menos");
    // Has to come after both labels exist, because definir() writes to them.
    definir(texto);
}

// Splits the text at spaces and keeps the first word that starts with a plus and the first that
// starts with a minus. "+12 -3" fills both halves, "+0" hides the minus half, and a later plus
// word in the same text is ignored. The numbers themselves are not checked.
void Diferenca::definir(const QString& texto) {
    _mais.clear();
    _menos.clear();
    for (const QString& palavra : texto.split(u' ', Qt::SkipEmptyParts)) {
        if (_mais.isEmpty() && palavra.startsWith(u'+')) _mais = palavra;
        if (_menos.isEmpty() && palavra.startsWith(u'-')) _menos = palavra;
    }
    _rotuloMais->setText(_mais);
    _rotuloMais->setVisible(!_mais.isEmpty());
    _rotuloMenos->setText(_menos);
    _rotuloMenos->setVisible(!_menos.isEmpty());
}

// ---- Coloured diff

namespace {

// The lines of a diff, painted whole: only the lines in view are drawn.
class LinhasDoDiff : public QWidget {
public:
    explicit LinhasDoDiff(QStringList linhas) : _linhas(std::move(linhas)) {
        // Set before the metrics are taken: the row height and the widest line must be measured in
        // the font that paintEvent() draws with.
        setFont(tema::atual().fonte(tema::Papel::monoespacado));
        const QFontMetrics m(font());
        _altura = m.height() + 2;
        int largura = 0;
        for (const QString& l : _linhas)
            largura = std::max(largura, m.horizontalAdvance(l));
        // The minimum size is what makes the scroll area offer scroll bars. The extra 16 pixels
        // cover the 8-pixel indent on the left and as much on the right.
        setMinimumSize(largura + 16, int(_linhas.size()) * _altura);
    }

protected:
    void paintEvent(QPaintEvent* e) override {
        QPainter p(this);
        p.setFont(font());
        const tema::Cores& c = tema::atual().cores();
        // Turns the area to repaint into row numbers. With rows 18 pixels high, an area from y =
        // 90 to y = 179 gives rows 5 to 9. The limits keep both ends inside the list, and an empty
        // list gives -1 as the last row, so the loop does not run.
        const int primeira = std::max(0, e->rect().top() / _altura);
        const int ultima = std::min(int(_linhas.size()) - 1, e->rect().bottom() / _altura);
        for (int i = primeira; i <= ultima; ++i) {
            const QString& l = _linhas.at(i);
            const int tipo = DiffColorido::tipoDaLinha(l);
            const QRect faixa(0, i * _altura, width(), _altura);
            QColor cor = c.naSuperficieVariante;
            // Context lines keep the muted colour and get no band. A changed line is painted
            // across the widget's full width, not just behind its text.
            if (tipo != 0) {
                cor = tipo > 0 ? Diferenca::verde() : Diferenca::vermelho();
                QColor fundo = cor;
                fundo.setAlphaF(0.12);
                p.fillRect(faixa, fundo);
            }
            p.setPen(cor);
            p.drawText(faixa.adjusted(8, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, l);
        }
    }

private:
    QStringList _linhas;
    int _altura = 16;
};

} // namespace

// Looks at the first character alone, so a header line that starts with +++ or --- is coloured
// like an added or removed line.
int DiffColorido::tipoDaLinha(const QString& linha) {
    if (linha.startsWith(u'+')) return 1;
    if (linha.startsWith(u'-')) return -1;
    return 0;
}

DiffColorido::DiffColorido(const QString& diff, QWidget* pai) : QFrame(pai) {
    setObjectName(u"diff-colorido"_s);
    // The two-character ending is listed first, so \r\n counts as one break. With \r ahead of it,
    // each such line would be followed by an empty one.
    static const QRegularExpression quebra(u"\r\n|\r|\n"_s);
    _linhas = diff.split(quebra);
    // Text that ends in a line break leaves one empty piece at the end: "a\nb\n" splits into a, b
    // and an empty string, and the last is dropped. For the same reason an empty diff ends up with
    // no lines.
    if (!_linhas.isEmpty() && _linhas.last().isEmpty()) _linhas.removeLast();
    const tema::Cores& c = tema::atual().cores();
    const QColor fundo = tema::atual().escuro() ? QColor(0x11151C) : QColor(0xF6F8FA);
    setStyleSheet(u"QFrame#diff-colorido { background: %1; border: 1px solid %2; border-radius: 6px; }"_s.arg(
        tema::css(fundo), tema::css(c.divisor)));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(1, 1, 1, 1);
    auto* rolagem = new QScrollArea;
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setStyleSheet(u"QScrollArea { background: transparent; }"_s);
    rolagem->viewport()->setAutoFillBackground(false);
    auto* linhas = new LinhasDoDiff(_linhas);
    linhas->setAutoFillBackground(false);
    rolagem->setWidget(linhas);
    // Lets the painted lines fill a wide card, while their minimum size still makes the area
    // scroll when the card is too narrow.
    rolagem->setWidgetResizable(true);
    rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The box follows its content up to 260 pixels and scrolls beyond that. Lines wider than 600
    // pixels add 12 more, which leaves room for a horizontal scroll bar.
    const int altura = std::min(260, linhas->minimumHeight() + 4);
    rolagem->setFixedHeight(altura + (linhas->minimumWidth() > 600 ? 12 : 0));
    col->addWidget(rolagem);
}

// ---- Action row

LinhaDeAcao::LinhaDeAcao(AcaoDaIa acao, bool aberta, QWidget* pai)
    : QWidget(pai), _acao(std::move(acao)), _aberta(aberta), _abertaDoDono(aberta) {
    // Two flags start out equal: _aberta is what the row shows, and _abertaDoDono is what the
    // owning card last asked for. They part ways when the user toggles the row.
    setObjectName(u"linha-de-acao"_s);
    const tema::Cores& c = tema::atual().cores();
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(tema::espaco::xxs);
    auto* cabeca = new QWidget;
    cabeca->setObjectName(u"cabeca-da-acao"_s);
    auto* fila = new QHBoxLayout(cabeca);
    fila->setContentsMargins(0, 2, 0, 2);
    fila->setSpacing(tema::espaco::p);
    fila->addWidget(
        new IconeDeAtividade({.ferramenta = _acao.ferramenta(), .erro = !_acao.ok(), .tamanho = 18}));
    // An action without a label of its own is shown by the name of its tool.
    const QString nome = _acao.rotulo().isEmpty() ? _acao.ferramenta() : _acao.rotulo();
    auto* rotuloDaAcao = new RotuloDeUmaLinha(nome);
    rotuloDaAcao->setObjectName(u"rotulo-da-acao"_s);
    rotuloDaAcao->setFont(tema::atual().fonte(tema::Papel::legenda));
    rotuloDaAcao->setStyleSheet(u"color: %1; background: transparent;"_s.arg(
        tema::css(_acao.ok() ? c.naSuperficieVariante : c.erro)));
    fila->addWidget(rotuloDaAcao, 1);
    if (!_acao.midias().isEmpty()) fila->addWidget(new MiniaturasDaAcao(_acao.midias(), nome));
    if (!_acao.diferenca().isEmpty()) fila->addWidget(new Diferenca(_acao.diferenca()));
    // A row with nothing to unfold gets neither the chevron nor the click on its head, so it does
    // not offer what it cannot do.
    if (expansivel()) {
        _chevron = new QToolButton;
        _chevron->setObjectName(u"chevron"_s);
        _chevron->setAutoRaise(true);
        _chevron->setCursor(Qt::PointingHandCursor);
        _chevron->setIconSize(QSize(14, 14));
        connect(_chevron, &QToolButton::clicked, this, &LinhaDeAcao::alternar);
        fila->addWidget(_chevron);
        cabeca->setCursor(Qt::PointingHandCursor);
        cabeca->installEventFilter(new ToqueNaCabeca([this] { alternar(); }, this));
    }
    col->addWidget(cabeca);
    _desenharPainel();
}

// Text made only of white space counts as nothing. _desenharPainel() applies the same trimmed test
// to each part, so a row that can expand has at least one part to show.
bool LinhaDeAcao::expansivel() const {
    return !_acao.detalhe().trimmed().isEmpty() || !_acao.saida().trimmed().isEmpty() ||
           !_acao.diff().trimmed().isEmpty();
}

// Needs an action that succeeded, that edits a file, and whose path is of a kind the preview can
// show. Whether the file still exists is checked later, in testar().
bool LinhaDeAcao::podeTestar() const {
    return _acao.ok() && chat_page::acaoEhEdicaoDeArquivo(_acao) &&
           Previa::ehArquivoVisivel(_acao.detalhe().trimmed());
}

// The edits card calls this on each of its redraws, so a repeated wish is ignored. Traced: the
// card asks for closed, the user opens the row, the card asks for closed again and the row stays
// open. Only a real change, such as the start or end of a review, overrides the user.
void LinhaDeAcao::definirAberta(bool aberta) {
    if (aberta == _abertaDoDono) return;
    _abertaDoDono = aberta;
    _aberta = aberta;
    _desenharPainel();
}

void LinhaDeAcao::alternar() {
    if (!expansivel()) return;
    _aberta = !_aberta;
    _desenharPainel();
}

// Drops the old panel and, if the row is open, builds a new one from the action. A folded row has
// no panel at all, so its diff and output cost nothing until they are opened.
void LinhaDeAcao::_desenharPainel() {
    const tema::Cores& c = tema::atual().cores();
    if (_chevron)
        _chevron->setIcon(
            recursos::iconeDaInterface(_aberta ? u"seta_cima"_s : u"seta_baixo"_s, c.naSuperficieVariante));
    if (_painel) {
        componentes::tirarDaTela(_painel);
        _painel = nullptr;
    }
    if (!_aberta || !expansivel()) return;
    QVBoxLayout* dentro = nullptr;
    _painel = corpoComLinha(&dentro);
    _painel->setObjectName(u"painel-da-acao"_s);
    const auto mono = [](const QString& texto, const QColor& cor) {
        QLabel* l = componentes::rotuloDeTexto(texto);
        l->setFont(tema::atual().fonte(tema::Papel::monoespacado));
        l->setWordWrap(true);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        l->setStyleSheet(u"color: %1; background: transparent;"_s.arg(tema::css(cor)));
        return l;
    };
    if (!_acao.detalhe().trimmed().isEmpty()) {
        // The path is adapted for reading only. testar() goes back to the raw detail, since the
        // adapted text need not be a path on disk.
        QLabel* d = mono(chat_page::caminhoDeAreaParaExibicao(_acao.detalhe()), c.naSuperficie);
        d->setObjectName(u"detalhe"_s);
        dentro->addWidget(d);
    }
    if (!_acao.diff().trimmed().isEmpty()) dentro->addWidget(new DiffColorido(_acao.diff()));
    if (!_acao.saida().trimmed().isEmpty()) {
        QLabel* s = mono(chat_page::caminhoDeAreaParaExibicao(semEspacoNoFim(_acao.saida())),
                         _acao.ok() ? c.naSuperficieVariante : c.erro);
        s->setObjectName(u"saida"_s);
        auto* rolagem = new QScrollArea;
        rolagem->setObjectName(u"rolagem-da-saida"_s);
        rolagem->setFrameShape(QFrame::NoFrame);
        rolagem->setWidgetResizable(true);
        rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        rolagem->setWidget(s);
        rolagem->viewport()->setAutoFillBackground(false);
        rolagem->setStyleSheet(u"QScrollArea { background: transparent; }"_s);
        s->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // Short output takes the height it needs plus 8 pixels, and long output stops at 220 and
        // scrolls.
        rolagem->setMaximumHeight(std::min(220, s->sizeHint().height() + 8));
        dentro->addWidget(rolagem);
    }
    if (podeTestar()) {
        auto* fila = new QHBoxLayout;
        fila->setSpacing(tema::espaco::p);
        auto* lumora = botaoPequeno(u"testar-no-lumora"_s, idioma::t(u"Testar no Lumora"_s), u"brilhos"_s);
        auto* navegador =
            botaoPequeno(u"testar-no-navegador"_s, idioma::t(u"Testar no navegador"_s), u"link"_s);
        QPointer<LinhaDeAcao> eu = this;
        connect(lumora, &QPushButton::clicked, this, [eu] {
            if (eu) assincrono::soltar(eu->testar(true), u"[chat] testar: "_s);
        });
        // The button serves as the anchor for the browser test, and it belongs to the panel. A
        // redraw may replace it, so it is held in a guarded pointer as well.
        QPointer<QPushButton> ancora = navegador;
        connect(navegador, &QPushButton::clicked, this, [eu, ancora] {
            if (eu && ancora) assincrono::soltar(eu->testar(false, ancora), u"[chat] testar: "_s);
        });
        fila->addWidget(lumora);
        fila->addWidget(navegador);
        fila->addStretch();
        dentro->addLayout(fila);
    }
    // Added last, once the panel is filled, so it goes below the head line.
    layout()->addWidget(_painel);
}

// Opens the edited file through one of the two hooks. Without an anchor the row itself serves as
// one.
QCoro::Task<> LinhaDeAcao::testar(bool noLumora, QWidget* ancora) {
    const QString caminho = _acao.detalhe().trimmed();
    QPointer<LinhaDeAcao> eu = this;
    QPointer<QWidget> perto = ancora ? ancora : this;
    // Checked at each press, because the file may have been moved or deleted since the action ran,
    // or the conversation may come from another device. A folder fails the test too.
    if (caminho.isEmpty() || !QFileInfo(caminho).isFile()) {
        AvisoNoTopo::avisarNoTopo(this, idioma::t(u"Arquivo não está disponível neste aparelho."_s));
        co_return;
    }
    if (!eu || !perto) co_return;
    if (noLumora) {
        auto t = cartoes_da_resposta::testarNoLumora()(perto, caminho, QFileInfo(caminho).fileName());
        co_await std::move(t);
    } else {
        auto t = cartoes_da_resposta::testarNoNavegador()(perto, caminho);
        co_await std::move(t);
    }
}

// ---- Edits card

CartaoDeEdicoes::CartaoDeEdicoes(EntradasDoCartaoDeEdicoes entradas, QWidget* pai,
                                 EstadoDasSanfonas& sanfonas)
    : QFrame(pai), _e(std::move(entradas)), _sanfonas(sanfonas) {
    setObjectName(u"cartao-de-edicoes"_s);
    estilizarCartao(this);
    _aberto = _sanfonas.aberta(_e.chave).value_or(false);
    _coluna = new QVBoxLayout(this);
    _coluna->setContentsMargins(tema::espaco::m, tema::espaco::xs, tema::espaco::m, tema::espaco::xs);
    _coluna->setSpacing(tema::espaco::xs);
    QVBoxLayout* dentro = nullptr;
    _corpo = corpoComLinha(&dentro);
    _corpo->setObjectName(u"corpo-das-edicoes"_s);
    // The rows have a layout of their own above the button, so _refazerLinhas() can append rows
    // and _mais still stays below them.
    _linhasDoCorpo = new QVBoxLayout;
    _linhasDoCorpo->setSpacing(tema::espaco::xxs);
    dentro->addLayout(_linhasDoCorpo);
    _mais = botaoPequeno(u"mostrar-mais"_s, QString());
    QPointer<CartaoDeEdicoes> eu = this;
    connect(_mais, &QPushButton::clicked, this, [eu] {
        if (!eu) return;
        // If the list is expanded for either reason, the press folds it and also ends a review;
        // otherwise it shows all rows. Clearing _revisando is needed because _desenhar() treats a
        // review as expanded, and the press would seem to do nothing.
        eu->_mostrarTodos = !(eu->_mostrarTodos || eu->_revisando);
        if (!eu->_mostrarTodos) eu->_revisando = false;
        eu->_desenhar();
    });
    dentro->addWidget(_mais, 0, Qt::AlignLeft);
    _coluna->addWidget(_corpo);
    // The rows must exist before _desenhar(), which only shows, hides and opens them.
    _refazerLinhas();
    _desenhar();
}

void CartaoDeEdicoes::definir(EntradasDoCartaoDeEdicoes entradas) {
    // Compared before the move, since the next statement overwrites the old list. When the edits
    // are the same, the rows are kept along with the panels the user has opened.
    const bool mesmas = models::mesmosObjetos(_e.edicoes, entradas.edicoes);
    _e = std::move(entradas);
    if (!mesmas) _refazerLinhas();
    _desenhar();
}

// Needs a record, a callback and a checkpoint with at least one file that changed. Without all
// three, revisar() falls back to opening the rows inside the card.
bool CartaoDeEdicoes::temRevisaoProfissional() const {
    if (!_e.execucao || !_e.aoRevisar) return false;
    const std::optional<CheckpointDoTurno> cp = checkpointDoRegistro(*_e.execucao);
    return cp && std::any_of(cp->arquivos.cbegin(), cp->arquivos.cend(),
                             [](const ArquivoDoCheckpoint& a) { return a.mudou(); });
}

void CartaoDeEdicoes::alternar() {
    _aberto = !_aberto;
    _desenhar();
    _sanfonas.definir(_e.chave, _aberto);
}

// Either hands over to the callback or toggles the review inside the card. Traced from a folded
// card: the first press opens it, shows all rows and unfolds them; the second folds the rows again
// but leaves the card open and the list whole, as _mostrarTodos stays set.
void CartaoDeEdicoes::revisar() {
    if (temRevisaoProfissional()) {
        _e.aoRevisar(this);
        return;
    }
    _revisando = !_revisando;
    if (_revisando) {
        _aberto = true;
        _mostrarTodos = true;
    }
    _desenhar();
}

// Tests isHidden() and not isVisible(): the first tells whether this card hid the row, while the
// second would also be false just because the card's window is not on screen.
QList<LinhaDeAcao*> CartaoDeEdicoes::linhasVisiveis() const {
    QList<LinhaDeAcao*> r;
    if (!_aberto) return r;
    for (const QPointer<LinhaDeAcao>& l : _linhas)
        if (l && !l->isHidden()) r << l;
    return r;
}

void CartaoDeEdicoes::_refazerLinhas() {
    for (const QPointer<LinhaDeAcao>& l : _linhas)
        if (l) componentes::tirarDaTela(l);
    _linhas.clear();
    for (const AcaoDaIa& a : _e.edicoes) {
        // A row made during a review starts open, as the rows around it already are.
        auto* l = new LinhaDeAcao(a, _revisando);
        _linhasDoCorpo->addWidget(l);
        _linhas << l;
    }
}

// The header is made anew each time because its title, badge and arrow are fixed at construction.
// The rows are kept and only adjusted.
void CartaoDeEdicoes::_desenhar() {
    const tema::Cores& c = tema::atual().cores();
    if (_cabecalho) componentes::tirarDaTela(_cabecalho);
    const qsizetype n = _e.edicoes.size();
    const QString titulo =
        n == 1 ? idioma::t(u"Editou 1 arquivo"_s)
               : idioma::t(u"Editou"_s) + u' ' + QString::number(n) + u' ' + idioma::t(u"arquivos"_s);
    const auto [mais, menos] = totais(_e.edicoes);
    // Written in the form that Diferenca::definir() splits, "+16 -4". Zeros are written out too,
    // so both halves of this badge are present.
    auto* badge = new Diferenca(u"+"_s + QString::number(mais) + u" -"_s + QString::number(menos));
    badge->setObjectName(u"total-de-linhas"_s);
    const bool pro = temRevisaoProfissional();
    // With a review outside the card the button keeps its wording, since there is nothing inside
    // the card to fold back.
    auto* revisar =
        botaoPequeno(u"revisar"_s, _revisando && !pro ? idioma::t(u"Recolher"_s) : idioma::t(u"Revisar"_s));
    QPointer<CartaoDeEdicoes> eu = this;
    connect(revisar, &QPushButton::clicked, this, [eu] {
        if (eu) eu->revisar();
    });
    _cabecalho =
        new LinhaDeBloco(new IconeDeAtividade({.ferramenta = u"editar_arquivo"_s, .tamanho = 18}), titulo,
                         QString(), c.naSuperficieVariante, std::nullopt, {badge, revisar}, _aberto, [eu] {
                             if (eu) eu->alternar();
                         });
    // The body is already in the column, so the header has to be inserted at position 0 and not
    // appended.
    _coluna->insertWidget(0, _cabecalho);
    const bool expandida = _mostrarTodos || _revisando;
    for (int i = 0; i < _linhas.size(); ++i)
        if (LinhaDeAcao* l = _linhas.at(i)) {
            // Row 4 and later show only when the list is expanded. The review state is passed on
            // in each redraw, and definirAberta() ignores it when nothing has changed.
            l->setVisible(expandida || i < kLinhasVisiveis);
            l->definirAberta(_revisando);
        }
    // Judged by the number of edits and not by what is hidden, so the button remains after
    // expanding and can fold the list back. With 6 edits it reads "Mostrar mais 2 arquivos".
    _mais->setVisible(n > kLinhasVisiveis);
    if (expandida) {
        _mais->setText(idioma::t(u"Recolher arquivos"_s));
        _mais->setIcon(recursos::iconeDaInterface(u"seta_cima"_s, c.primaria));
    } else {
        _mais->setText(idioma::t(u"Mostrar mais"_s) + u' ' +
                       QString::number(std::max<qsizetype>(0, n - kLinhasVisiveis)) + u' ' +
                       idioma::t(u"arquivos"_s));
        _mais->setIcon(recursos::iconeDaInterface(u"seta_baixo"_s, c.primaria));
    }
    _corpo->setVisible(_aberto);
}

// ---- In-progress row

LinhaEmCurso::LinhaEmCurso(QString rotulo, std::optional<Json> escrevendo, QWidget* pai)
    : QWidget(pai), _rotulo(std::move(rotulo)), _escrevendo(std::move(escrevendo)) {
    setObjectName(u"linha-em-curso"_s);
    const tema::Cores& c = tema::atual().cores();
    auto* fila = new QHBoxLayout(this);
    fila->setContentsMargins(0, 2, 0, 2);
    fila->setSpacing(tema::espaco::p);
    fila->addWidget(new IconeDeAtividade({.tamanho = 18, .rodando = true}));
    _caixaDoContador = new QWidget;
    _caixaDoContador->setObjectName(u"contador"_s);
    // The badge is a child of this box but sits in no layout, because a layout would undo the
    // movement that the entry animation gives it.
    _badge = new Diferenca(u"+0"_s, true, _caixaDoContador);
    _opacidade = new QGraphicsOpacityEffect(_badge);
    _opacidade->setOpacity(1.0);
    // The effect is switched off while the badge is at rest, so it is drawn directly, and the
    // steps below turn it on as long as the badge is fading in.
    _opacidade->setEnabled(false);
    _badge->setGraphicsEffect(_opacidade);
    _entrada = new AnimacaoNoRelogio(90, QEasingCurve::OutCubic, this);
    // As v goes from 0 to 1 the badge rises into place and becomes opaque. For a height of 20 it
    // starts 7 pixels down, since 20 × 0.35 = 7, and ends at 0.
    connect(_entrada, &AnimacaoNoRelogio::passo, this, [this](double v) {
        const int altura = _badge->height();
        _badge->move(0, qRound(altura * 0.35 * (1.0 - v)));
        _opacidade->setOpacity(v);
        // Fully in: drawn without the effect.
        _opacidade->setEnabled(v < 1.0);
    });
    fila->addWidget(_caixaDoContador);
    _texto = new RotuloDeUmaLinha(_rotulo + u"..."_s);
    _texto->setObjectName(u"rotulo-em-curso"_s);
    _texto->setFont(tema::atual().fonte(tema::Papel::legenda));
    _texto->setStyleSheet(u"color: %1; background: transparent;"_s.arg(tema::css(c.primaria)));
    fila->addWidget(_texto, 1);
    // Runs after _entrada and the badge exist, as it uses both, and before animarAte(), so the
    // badge already has its text and size when the count begins.
    _mostrar();
    animarAte(alvo());
}

LinhaEmCurso::~LinhaEmCurso() {
    // The animation goes with the row: a later frame reaches nothing.
    delete _contador;
    // Both animations are deleted here and not left to the QWidget destructor, which removes
    // children only after this class's own members are gone, while the step functions use those
    // members.
    _contador = nullptr;
    delete _entrada;
    _entrada = nullptr;
}

// The number of lines received so far, taken from the "linhas" field. It is 0 when there is
// nothing being written, the value is not an object, or the field is missing or not a number.
qint64 LinhaEmCurso::alvo() const {
    if (!_escrevendo || !_escrevendo->is_object()) return 0;
    const Json* l = json::campo(*_escrevendo, "linhas");
    if (!l || !l->is_number()) return 0;
    if (l->is_number_float()) return qint64(l->get<double>());
    // Limited before the conversion: an unsigned value above the signed range would otherwise turn
    // negative and hide the counter.
    if (l->is_number_unsigned()) return qint64(std::min<quint64>(l->get<quint64>(), 999'999'999ULL));
    return l->get<qint64>();
}

// The old target is read before _escrevendo is replaced, so a count in progress is disturbed only
// when the number really changed. _mostrar() runs in any case, since the counter's visibility
// depends on the new data.
void LinhaEmCurso::definir(QString rotulo, std::optional<Json> escrevendo) {
    const qint64 antes = alvo();
    _rotulo = std::move(rotulo);
    _escrevendo = std::move(escrevendo);
    static_cast<RotuloDeUmaLinha*>(_texto)->definir(_rotulo + u"..."_s);
    if (alvo() != antes) animarAte(alvo());
    _mostrar();
}

bool LinhaEmCurso::animando() const {
    return _contador && _contador->ativa();
}

// Brings the target into the range from 0 to 999,999,999 before comparing it with the number on
// display.
void LinhaEmCurso::animarAte(qint64 destino) {
    destino = std::clamp<qint64>(destino, 0, 999'999'999);
    if (destino == _mostrado) return;
    // A count still under way is stopped and a new one starts from the number now on screen, so
    // the figure does not jump back when updates arrive quickly.
    if (_contador) {
        _contador->parar();
        _contador->deleteLater();
        _contador = nullptr;
    }
    _de = _mostrado;
    _para = destino;
    _duracao = duracaoDaContagem(_de, _para);
    _contador = new AnimacaoNoRelogio(_duracao, QEasingCurve::OutCubic, this);
    connect(_contador, &AnimacaoNoRelogio::passo, this, [this](double v) {
        // Going from 10 to 20, v = 0.55 gives 10 + floor(5.5) = 15. On the way up, the tiny
        // addition keeps a product that falls just short of a whole number from showing one too
        // few.
        const qint64 agora =
            _de + qint64(std::floor(double(_para - _de) * v + (_para >= _de ? 1e-9 : -1e-9)));
        // Many frames give the same whole number, and those are skipped so that _mostrar() runs
        // only on a change.
        if (agora == _mostrado) return;
        _mostrado = agora;
        _mostrar();
    });
    // The end sets the exact target, whatever the rounding of the last step gave.
    connect(_contador, &AnimacaoNoRelogio::terminou, this, [this] {
        _mostrado = _para;
        _duracao = 0;
        _mostrar();
    });
    _contador->iniciar();
}

// Visibility follows the target and not the number on display, so the counter appears as soon as
// lines are expected, while it still reads "+0".
void LinhaEmCurso::_mostrar() {
    _caixaDoContador->setVisible(alvo() > 0);
    const QString texto = u"+"_s + QString::number(_mostrado);
    // The entry animation restarts only when the text differs, so a redraw that changes nothing
    // does not make the badge jump.
    if (texto != _textoDoContador) {
        _textoDoContador = texto;
        _badge->definir(texto);
        // The badge is in no layout, so it has to be resized by hand when its text grows, say from
        // "+9" to "+10". The box is fixed to the same size so that the label beside it moves over.
        const QSize lado = _badge->sizeHint();
        _badge->resize(lado);
        _caixaDoContador->setFixedSize(lado);
        _entrada->iniciar();
    }
    const QString acessivel = QString::number(_mostrado) + u' ' + idioma::t(u"linhas recebidas"_s);
    _caixaDoContador->setAccessibleName(acessivel);
    _badge->setAccessibleName(acessivel);
}

// ---- Tools card

bool CartaoDeFerramentas::abertoPorPadrao(const Store& s) {
    // Until the preferences are loaded the cards start folded, whatever the stored choice turns
    // out to be.
    if (!s.preferenciasCarregadas()) return false;
    return !s.recolherFerramentasConcluidas();
}

CartaoDeFerramentas::CartaoDeFerramentas(QList<AcaoDaIa> acoes, QStringList emCurso,
                                         std::optional<Json> escrevendo, std::optional<QString> chave,
                                         QWidget* pai, EstadoDasSanfonas& sanfonas, const Store& store)
    : QFrame(pai), _sanfonas(sanfonas), _store(store), _acoes(std::move(acoes)), _emCurso(std::move(emCurso)),
      _escrevendo(std::move(escrevendo)), _chave(std::move(chave)) {
    setObjectName(u"cartao-de-ferramentas"_s);
    estilizarCartao(this);
    // With a key, the remembered state comes first and the preference second. Without one there is
    // nothing to look up, and showEvent() tries again later.
    _aberto = _chave ? _sanfonas.aberta(*_chave).value_or(abertoPorPadrao(_store)) : abertoPorPadrao(_store);
    _chaveLida = _chave.has_value();
    _coluna = new QVBoxLayout(this);
    _coluna->setContentsMargins(tema::espaco::m, tema::espaco::xs, tema::espaco::m, tema::espaco::xs);
    _coluna->setSpacing(tema::espaco::xs);
    QVBoxLayout* dentro = nullptr;
    _corpo = corpoComLinha(&dentro);
    _corpo->setObjectName(u"corpo-das-ferramentas"_s);
    _linhasDoCorpo = dentro;
    _coluna->addWidget(_corpo);
    _desenhar();
}

void CartaoDeFerramentas::showEvent(QShowEvent* e) {
    // A card built before its scope existed learns its key when it is shown.
    if (!_chaveLida) {
        // If no scope is found, _chaveLida stays false and the next show tries again. The redraw
        // is limited to the case where the remembered state differs from the current one.
        if (const std::optional<QString> k = EscopoDaSanfona::de(this)) {
            _chave = *k;
            _chaveLida = true;
            if (const std::optional<bool> lembrada = _sanfonas.aberta(*k); lembrada && *lembrada != _aberto) {
                _aberto = *lembrada;
                _desenhar();
            }
        }
    }
    QFrame::showEvent(e);
}

void CartaoDeFerramentas::definir(QList<AcaoDaIa> acoes, QStringList emCurso, std::optional<Json> escrevendo,
                                  std::optional<QString> chave) {
    _acoes = std::move(acoes);
    _emCurso = std::move(emCurso);
    _escrevendo = std::move(escrevendo);
    // The open state is read again only for a key that is new to the card. The same key, or none,
    // leaves the card as the user put it, which matters because updates arrive while tools run.
    if (chave && chave != _chave) {
        _chave = chave;
        _chaveLida = true;
        _aberto = _sanfonas.aberta(*_chave).value_or(abertoPorPadrao(_store));
    }
    _desenhar();
}

// Without a key the choice holds for the life of this widget but is not remembered.
void CartaoDeFerramentas::alternar() {
    _aberto = !_aberto;
    _desenhar();
    if (_chave) _sanfonas.definir(*_chave, _aberto);
}

QList<LinhaEmCurso*> CartaoDeFerramentas::linhasEmCurso() const {
    QList<LinhaEmCurso*> r;
    for (const QPointer<LinhaEmCurso>& l : _linhasEmCurso)
        if (l) r << l;
    return r;
}

// Refreshes the card for both the running and the finished state. The header is made anew, while
// the rows below are reused as far as possible.
void CartaoDeFerramentas::_desenhar() {
    const tema::Cores& c = tema::atual().cores();
    const bool rodando = !_emCurso.isEmpty();
    // Finished and running tools count together: three finished and one running read "Usando 4
    // ferramentas".
    const qsizetype n = _acoes.size() + _emCurso.size();
    qsizetype falhas = 0;
    for (const AcaoDaIa& a : _acoes)
        if (!a.ok()) ++falhas;
    const QString substantivo = n == 1 ? idioma::t(u"ferramenta"_s) : idioma::t(u"ferramentas"_s);
    const QString titulo =
        rodando ? QString(idioma::t(u"Usando"_s) + u' ' + QString::number(n) + u' ' + substantivo)
                : QString(QString::number(n) + u' ' + substantivo);
    QString resumo;
    std::optional<QColor> corDoResumo;
    // While tools run, the folded card names the last one, and an open card leaves that to its
    // rows. Failures are mentioned only after the last tool has ended.
    if (rodando) {
        if (!_aberto) resumo = _emCurso.last() + u"..."_s;
    } else if (falhas > 0) {
        resumo = contado(falhas, u"falha"_s, u"falhas"_s);
        corDoResumo = c.erro;
    }
    // A single finished action lends the header the icon of its own tool; in other cases no tool
    // is named. The header spins only when folded, since an open card shows a spinning icon on
    // each running row.
    _icone = new IconeDeAtividade(
        {.ferramenta = !rodando && _acoes.size() == 1 ? _acoes.first().ferramenta() : QString(),
         .tamanho = 18,
         .rodando = rodando && !_aberto});
    QList<QWidget*> finais;
    // Open rows carry their own thumbnails, so the header gathers them only while the card is
    // folded.
    if (!_aberto) {
        QList<MidiaDaAcao> midias;
        for (const AcaoDaIa& a : _acoes)
            midias << a.midias();
        if (!midias.isEmpty()) finais << new MiniaturasDaAcao(midias, titulo);
    }
    if (_cabecalho) componentes::tirarDaTela(_cabecalho);
    QPointer<CartaoDeFerramentas> eu = this;
    _cabecalho =
        new LinhaDeBloco(_icone, titulo, resumo, c.naSuperficieVariante, corDoResumo, finais, _aberto, [eu] {
            if (eu) eu->alternar();
        });
    _coluna->insertWidget(0, _cabecalho);

    // Rows of finished actions are made again only when the actions changed; running rows keep
    // their place (and their count) while their tool runs.
    QStringList ids;
    for (const AcaoDaIa& a : _acoes)
        ids << a.jsonCodificado();
    const QString assinatura = ids.join(u'\n');
    // Compares the encoded content of the actions. When the same list arrives again the rows stay,
    // and so do the panels the user has opened in them.
    if (assinatura != _assinaturaDasAcoes) {
        _assinaturaDasAcoes = assinatura;
        for (const QPointer<LinhaDeAcao>& l : _linhasDeAcao)
            if (l) componentes::tirarDaTela(l);
        _linhasDeAcao.clear();
        int i = 0;
        for (const AcaoDaIa& a : _acoes) {
            auto* l = new LinhaDeAcao(a, false);
            // Inserted from position 0 on, so the finished rows come before the running ones that
            // are already in the layout.
            _linhasDoCorpo->insertWidget(i++, l);
            _linhasDeAcao << l;
        }
    }
    // Running rows are matched by position. If "a" and "b" were running and only "b" is left, the
    // second row is dropped and the first takes the label "b".
    while (_linhasEmCurso.size() > _emCurso.size()) {
        if (QPointer<LinhaEmCurso> l = _linhasEmCurso.takeLast()) componentes::tirarDaTela(l);
    }
    for (int i = 0; i < _emCurso.size(); ++i) {
        // A row that was destroyed in the meantime leaves a null pointer in its place, and the
        // branch below then fills that same position with a new row.
        if (i < _linhasEmCurso.size() && _linhasEmCurso.at(i)) {
            _linhasEmCurso.at(i)->definir(_emCurso.at(i), _escrevendo);
        } else {
            auto* l = new LinhaEmCurso(_emCurso.at(i), _escrevendo);
            _linhasDoCorpo->addWidget(l);
            if (i < _linhasEmCurso.size())
                _linhasEmCurso[i] = l;
            else
                _linhasEmCurso << l;
        }
    }
    // Comes last, after the rows are in place, so an opened body appears already filled.
    _corpo->setVisible(_aberto);
}
