/*
 * Draws an editable block of text and runs its edit, save, undo and redo. The widget works on a
 * shared state found by key: after changing it, the widget emits the state's `mudou`, and
 * `_mostrar` sets visibility, enabled buttons, text and field height again from it. Saving,
 * undoing and redoing go through `_persistir`, a coroutine that runs the given store action and
 * answers whether it worked; its callers move texts between the undo and redo stacks only after a
 * true answer. The coroutines hold the state by shared pointer, since the widget may be deleted
 * while they wait.
 */
#include "ui/mensagem/bloco_de_texto_editavel.h"

#include "core/base/assincrono.h"
#include "core/texto/idioma.h"
#include "plataforma/recursos.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/tema.h"
#include "ui/mensagem/texto_rico.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHash>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Has to agree with the `line-height: 155%` of the shown text in `_mostrar`, which counts the
// field's height in steps of this factor.
constexpr double alturaDaLinha = 1.55;

// Used by both the shown text and the field, so starting an edit does not change the size of the
// letters. At a text scale of 1.0 it gives 15 pixels, at 1.2 it gives 18.
QFont fonteDoBloco() {
    QFont f = tema::atual().fonte(tema::Papel::corpo);
    f.setPixelSize(qRound(15 * tema::atual().escalaTexto()));
    return f;
}

} // namespace

// `_ordem` holds the keys of `_estados` from least to most recently used, so both must change
// together. A known key moves to the end, and the 401st key drops the one at the front. A widget
// or coroutine that still holds a dropped state keeps it alive, but the next block made for that
// key starts with empty undo and redo stacks.
std::shared_ptr<EstadoDoBlocoEditavel> EstadosDosBlocosEditaveis::de(const QString& chave, const QString& texto) {
    if (auto achado = _estados.value(chave)) {
        _ordem.removeOne(chave);
        _ordem.append(chave);
        // A new text from the message is taken unless the person is editing or saving.
        if (!achado->editando && !achado->salvando && achado->texto != texto) {
            // The undo and redo stacks stay as they are; the draft follows the text so that no old
            // draft is left behind.
            achado->texto = texto;
            achado->campo = texto;
        }
        return achado;
    }
    auto novo = std::make_shared<EstadoDoBlocoEditavel>();
    novo->texto = texto;
    novo->campo = texto;
    _estados.insert(chave, novo);
    _ordem.append(chave);
    while (_ordem.size() > kLimiteDeChaves)
        _estados.remove(_ordem.takeFirst());
    return novo;
}

BlocoDeTextoEditavel::BlocoDeTextoEditavel(const QString& texto, const QString& chave,
                                           SalvarTextoDoBloco aoSalvar, QWidget* pai,
                                           EstadosDosBlocosEditaveis& estados)
    : QFrame(pai), _estado(estados.de(chave, texto)), _aoSalvar(std::move(aoSalvar)) {
    setObjectName(chave);
    setProperty("textoSimples", _estado->texto);
    const tema::Cores& c = tema::atual().cores();

    auto* externo = new QVBoxLayout(this);
    externo->setContentsMargins(0, 0, 0, 0);
    auto* caixa = new QFrame(this);
    caixa->setObjectName(u"bloco-texto-editavel"_qs);
    caixa->setStyleSheet(u"QFrame#bloco-texto-editavel { background: "_qs + tema::css(c.containerMaisBaixo) +
                         u"; border: 1px solid "_qs + tema::css(c.contornoVariante) +
                         u"; border-radius: "_qs + QString::number(tema::raio::pequeno) + u"px; }"_qs);
    externo->addWidget(caixa);
    auto* coluna = new QVBoxLayout(caixa);
    coluna->setContentsMargins(tema::espaco::m, tema::espaco::xs, tema::espaco::xs, tema::espaco::m);
    coluna->setSpacing(tema::espaco::xs);

    auto* topo = new QHBoxLayout();
    topo->setSpacing(tema::espaco::xs);
    const auto botaoDeTexto = [caixa](const QString& texto, const QString& nome) {
        auto* b = new QPushButton(idioma::t(texto), caixa);
        b->setObjectName(nome);
        b->setCursor(Qt::PointingHandCursor);
        b->setFlat(true);
        return b;
    };
    _editar = botaoDeTexto(u"Editar"_qs, u"editar-bloco-texto"_qs);
    _editar->setIcon(recursos::iconeDaInterface(u"editar"_qs, c.primaria));
    _salvar = botaoDeTexto(u"Salvar"_qs, u"salvar-bloco-texto"_qs);
    _cancelar = botaoDeTexto(u"Cancelar"_qs, u"cancelar-bloco-texto"_qs);
    _girando = new QProgressBar(caixa);
    _girando->setRange(0, 0);
    _girando->setTextVisible(false);
    _girando->setFixedSize(28, 6);
    topo->addWidget(_editar);
    topo->addWidget(_salvar);
    topo->addWidget(_girando);
    topo->addWidget(_cancelar);
    topo->addStretch();
    const auto icone = [caixa, &c](const QString& nomeDoIcone, const QString& dica, const QString& nome) {
        auto* b = new QToolButton(caixa);
        b->setObjectName(nome);
        b->setIcon(recursos::iconeDaInterface(nomeDoIcone, c.naSuperficieVariante));
        b->setIconSize(QSize(16, 16));
        b->setAutoRaise(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setToolTip(idioma::t(dica));
        return b;
    };
    _desfazer = icone(u"desfazer"_qs, u"Desfazer"_qs, u"desfazer-bloco-texto"_qs);
    _refazer = icone(u"refazer"_qs, u"Refazer"_qs, u"refazer-bloco-texto"_qs);
    _copiar = icone(u"copiar"_qs, u"Copiar texto"_qs, u"copiar-bloco-texto"_qs);
    topo->addWidget(_desfazer);
    topo->addWidget(_refazer);
    topo->addWidget(_copiar);
    coluna->addLayout(topo);

    _leitura = new TextoRico(caixa);
    _leitura->setStyleSheet(u"background: transparent;"_qs);
    coluna->addWidget(_leitura);
    _campo = new QPlainTextEdit(caixa);
    _campo->setObjectName(u"campo-bloco-texto"_qs);
    _campo->setFrameShape(QFrame::NoFrame);
    // The field's text starts where the shown text did.
    _campo->document()->setDocumentMargin(0);
    _campo->setFont(fonteDoBloco());
    _campo->setStyleSheet(u"QPlainTextEdit { background: transparent; color: "_qs +
                          tema::css(c.naSuperficie) + u"; }"_qs);
    coluna->addWidget(_campo);

    connect(_editar, &QPushButton::clicked, this, &BlocoDeTextoEditavel::comecarEdicao);
    connect(_cancelar, &QPushButton::clicked, this, &BlocoDeTextoEditavel::cancelarEdicao);
    connect(_salvar, &QPushButton::clicked, this,
            [this] { assincrono::soltar(salvar(), u"[mensagem] bloco de texto: "_qs); });
    connect(_desfazer, &QToolButton::clicked, this,
            [this] { assincrono::soltar(desfazer(), u"[mensagem] bloco de texto: "_qs); });
    connect(_refazer, &QToolButton::clicked, this,
            [this] { assincrono::soltar(refazer(), u"[mensagem] bloco de texto: "_qs); });
    connect(_copiar, &QToolButton::clicked, this, &BlocoDeTextoEditavel::copiar);
    connect(_campo, &QPlainTextEdit::textChanged, this, [this] {
        // Outside an edit the field's changes are no draft: an undo or redo fills the field too.
        // `_mostrar` runs either way, because the line count decides the field's height.
        if (_estado->editando) _estado->campo = _campo->toPlainText();
        _mostrar();
    });
    connect(_estado.get(), &EstadoDoBlocoEditavel::mudou, this, &BlocoDeTextoEditavel::_mostrar);
    // A block drawn anew in the middle of an edit goes on with the draft kept in the state.
    if (_estado->editando) _campo->setPlainText(_estado->campo);
    _mostrar();
}

BlocoDeTextoEditavel::~BlocoDeTextoEditavel() = default;

// Reads the state and never writes it, so it can run on any signal and as often as needed. Without
// a store action the edit, undo and redo buttons stay hidden and the block can only be read and
// copied.
void BlocoDeTextoEditavel::_mostrar() {
    const EstadoDoBlocoEditavel& e = *_estado;
    const bool comSalvar = bool(_aoSalvar);
    _editar->setVisible(!e.editando && comSalvar);
    _salvar->setVisible(e.editando && !e.salvando);
    _girando->setVisible(e.editando && e.salvando);
    _cancelar->setVisible(e.editando);
    _cancelar->setEnabled(!e.salvando);
    _desfazer->setVisible(!e.editando && comSalvar);
    _refazer->setVisible(!e.editando && comSalvar);
    _desfazer->setEnabled(!e.anteriores.isEmpty() && !e.salvando);
    _refazer->setEnabled(!e.seguintes.isEmpty() && !e.salvando);
    _leitura->setVisible(!e.editando);
    _campo->setVisible(e.editando);
    setProperty("textoSimples", e.texto);
    if (!e.editando) {
        // Escaping keeps characters such as `<` as typed, and `pre-wrap` keeps the text's own line
        // breaks and runs of spaces.
        _leitura->definir(u"<p style=\"white-space: pre-wrap; margin: 0px; line-height: 155%;\">"_qs +
                              e.texto.toHtmlEscaped() + u"</p>"_qs,
                          fonteDoBloco(), tema::atual().cores().naSuperficie);
    } else {
        // Between 3 and 8 lines at first, growing to 14 and scrolling beyond.
        const int linhas = int(_campo->toPlainText().count(u'\n')) + 1;
        // With a line spacing of 18 a step is 28 pixels, and the margins add 4. Five lines fix the
        // height at 144; twenty lines give a minimum of 228 (8 steps) and a maximum of 396 (14
        // steps).
        const int passo = qRound(_campo->fontMetrics().lineSpacing() * alturaDaLinha);
        const int margens = int(_campo->document()->documentMargin() * 2) + 4;
        _campo->setMinimumHeight(qBound(3, linhas, 8) * passo + margens);
        _campo->setMaximumHeight(qBound(3, linhas, 14) * passo + margens);
    }
}

// `editando` is set before the field is filled, so the `textChanged` handler already treats the
// field as the draft.
void BlocoDeTextoEditavel::comecarEdicao() {
    _estado->editando = true;
    _estado->campo = _estado->texto;
    _campo->setPlainText(_estado->texto);
    _campo->moveCursor(QTextCursor::End);
    Q_EMIT _estado->mudou();
    // The field takes the focus once it is shown.
    QTimer::singleShot(0, _campo, [c = QPointer<QPlainTextEdit>(_campo)] {
        // The edit may have been cancelled, or the block deleted, before the event loop got here.
        if (c && c->isVisible()) c->setFocus();
    });
}

// Drops the draft only; the saved text and both stacks stay.
void BlocoDeTextoEditavel::cancelarEdicao() {
    _estado->campo = _estado->texto;
    _campo->setPlainText(_estado->texto);
    _estado->editando = false;
    Q_EMIT _estado->mudou();
}

// Stores `texto` and answers whether it was stored, leaving `estado->texto` and the stacks to the
// caller. Answers false at once without a store action or while another save of the same key runs,
// even one started from another widget.
QCoro::Task<bool> BlocoDeTextoEditavel::_persistir(QString texto) {
    const std::shared_ptr<EstadoDoBlocoEditavel> estado = _estado;
    if (!_aoSalvar || estado->salvando) co_return false;
    QPointer<BlocoDeTextoEditavel> eu(this);
    // Copied into the coroutine's frame, as the member goes away with the widget during the wait.
    const SalvarTextoDoBloco salvarAcao = _aoSalvar;
    // The block is found in the message by the text it shows now.
    const QString atual = estado->texto;
    estado->salvando = true;
    Q_EMIT estado->mudou();
    bool ok = false;
    try {
        auto tarefa = salvarAcao(atual, texto);
        ok = co_await tarefa;
    } catch (...) {
        ok = false;
    }
    // Reached after an exception too; otherwise the key would refuse every later save.
    estado->salvando = false;
    Q_EMIT estado->mudou();
    if (!ok && eu) {
        AvisoNoTopo::esconderAvisos();
        AvisoNoTopo::avisarNoTopo(eu, idioma::t(u"Não consegui salvar a edição"_qs));
    }
    co_return ok;
}

// An unchanged text just closes the edit, with no store and no undo step. When the store fails,
// the edit stays open with its draft.
QCoro::Task<> BlocoDeTextoEditavel::salvar() {
    const std::shared_ptr<EstadoDoBlocoEditavel> estado = _estado;
    const QString novo = _campo->toPlainText();
    if (novo == estado->texto) {
        estado->editando = false;
        Q_EMIT estado->mudou();
        co_return;
    }
    const QString anterior = estado->texto;
    auto tarefa = _persistir(novo);
    const bool ok = co_await tarefa;
    if (!ok) co_return;
    estado->anteriores.append(anterior);
    // A new edit starts another branch, so the texts undone before it can no longer be redone.
    estado->seguintes.clear();
    estado->texto = novo;
    estado->campo = novo;
    estado->editando = false;
    Q_EMIT estado->mudou();
}

// An undo is itself a save of the older text. After saving B over A the stacks are [A] and [];
// undoing stores A and leaves [] and [B]. The stacks move after the store succeeds, so a failed
// undo can be tried again.
QCoro::Task<> BlocoDeTextoEditavel::desfazer() {
    const std::shared_ptr<EstadoDoBlocoEditavel> estado = _estado;
    if (estado->anteriores.isEmpty() || estado->salvando) co_return;
    const QString alvo = estado->anteriores.last();
    QPointer<QPlainTextEdit> campo(_campo);
    auto tarefa = _persistir(alvo);
    if (!co_await tarefa) co_return;
    estado->anteriores.removeLast();
    estado->seguintes.append(estado->texto);
    estado->texto = alvo;
    estado->campo = alvo;
    // Filling the field runs `_mostrar` through `textChanged`, so the state has to be complete by
    // now. The field may be gone with its widget.
    if (campo) campo->setPlainText(alvo);
    Q_EMIT estado->mudou();
}

// Mirror of `desfazer`: from [] and [B] with A shown, it stores B and leaves [A] and [].
QCoro::Task<> BlocoDeTextoEditavel::refazer() {
    const std::shared_ptr<EstadoDoBlocoEditavel> estado = _estado;
    if (estado->seguintes.isEmpty() || estado->salvando) co_return;
    const QString alvo = estado->seguintes.last();
    QPointer<QPlainTextEdit> campo(_campo);
    auto tarefa = _persistir(alvo);
    if (!co_await tarefa) co_return;
    estado->seguintes.removeLast();
    estado->anteriores.append(estado->texto);
    estado->texto = alvo;
    estado->campo = alvo;
    if (campo) campo->setPlainText(alvo);
    Q_EMIT estado->mudou();
}

// During an edit the draft is copied, not the saved text.
void BlocoDeTextoEditavel::copiar() {
    QApplication::clipboard()->setText(_estado->editando ? _campo->toPlainText() : _estado->texto);
    AvisoNoTopo::esconderAvisos();
    AvisoNoTopo::avisarNoTopo(this, aviso_no_topo::snackBarDeCopia(this, idioma::t(u"Texto copiado"_qs)));
}
