/*
 * Shows a plan as a card that switches between reading and editing, and turns failed actions into
 * sentences. What is visible and enabled is derived in _redesenhar from the plan, the editing flag
 * and the busy flag, so a change to one of these must be followed by a call to it. Saving and
 * approving hand their work to _fazer, which holds the busy flag while the owner's callback runs
 * and reports a failure. The callbacks return no plan: a new text or state comes in through
 * definirPlano.
 */
#include "ui/chat/plano_do_turno.h"

#include "core/base/assincrono.h"
#include "core/base/erros.h"
#include "core/texto/idioma.h"
#include "plataforma/recursos.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace plano_do_turno {

// The more specific type is tested first; other errors fall back to what(), read as UTF-8.
QString mensagemDoErro(const std::exception& erro) {
    if (const auto* estado = dynamic_cast<const ErroDeEstado*>(&erro)) return idioma::t(estado->mensagem());
    return idioma::t(QString::fromUtf8(erro.what()));
}

// Rethrowing is how the stored exception gets its type back. The pointer must not be null, and
// something thrown that is no std::exception gets a general sentence.
QString mensagemDoErro(std::exception_ptr erro) {
    try {
        std::rethrow_exception(erro);
    } catch (const std::exception& e) {
        return mensagemDoErro(e);
    } catch (...) {
        return idioma::t(u"Erro desconhecido"_s);
    }
}

} // namespace plano_do_turno

namespace {} // namespace

CartaoPlanoDoTurno::CartaoPlanoDoTurno(PlanoDoTurno plano, Salvar salvar, Aprovar aprovar, QWidget* pai)
    : QFrame(pai), _plano(std::move(plano)), _salvar(std::move(salvar)), _aprovar(std::move(aprovar)) {
    setObjectName(u"cartao-plano-do-turno"_s);
    setAttribute(Qt::WA_StyledBackground);
    const tema::Cores& cores = tema::atual().cores();
    // The selector names this one object: QLabel derives from QFrame, so a bare QFrame rule would
    // draw the border around the labels inside too.
    setStyleSheet(
        u"QFrame#cartao-plano-do-turno { background: %1; border: 1px solid %2; border-radius: %3px; }"_s.arg(
            tema::css(cores.containerMaisBaixo), tema::css(cores.cartaoBorda),
            QString::number(tema::raio::cartao)));
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(tema::espaco::g, tema::espaco::m, tema::espaco::g, tema::espaco::m);
    coluna->setSpacing(tema::espaco::p);

    auto* topo = new QHBoxLayout;
    topo->setSpacing(tema::espaco::p);
    auto* icone = new QLabel;
    icone->setPixmap(recursos::iconeDaInterface(u"plano"_s, cores.primaria).pixmap(18, 18));
    topo->addWidget(icone);
    topo->addWidget(componentes::textoSimples(idioma::t(u"Plano"_s), tema::Papel::tituloDeLista,
                                              cores.naSuperficie, true),
                    1);
    _status = componentes::textoSimples(QString(), tema::Papel::legenda, cores.naSuperficieVariante);
    _status->setObjectName(u"plano-status"_s);
    topo->addWidget(_status);
    coluna->addLayout(topo);

    _texto = componentes::textoSimples(QString(), tema::Papel::corpo, cores.naSuperficie);
    _texto->setObjectName(u"plano-texto"_s);
    _texto->setWordWrap(true);
    _texto->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    coluna->addWidget(_texto);

    _campo = new QPlainTextEdit;
    _campo->setObjectName(u"plano-campo"_s);
    _campo->setPlaceholderText(idioma::t(u"Editar plano"_s));
    _campo->setAccessibleName(idioma::t(u"Editar plano"_s));
    const int linha = _campo->fontMetrics().lineSpacing();
    // Between 5 and 16 lines plus 12 px: with a line spacing of 16 px, 92 to 268 px. Longer text
    // scrolls.
    _campo->setMinimumHeight(linha * 5 + 12);
    _campo->setMaximumHeight(linha * 16 + 12);
    _campo->setPlainText(_plano.texto);
    coluna->addWidget(_campo);
    _contador = componentes::textoSimples(QString(), tema::Papel::legenda, cores.naSuperficieVariante);
    _contador->setObjectName(u"plano-contador"_s);
    _contador->setAlignment(Qt::AlignRight);
    coluna->addWidget(_contador);
    connect(_campo, &QPlainTextEdit::textChanged, this, [this] {
        // The field never holds more than a plan may.
        if (_campo->toPlainText().size() > PlanoDoTurno::kMaximoDoTexto) {
            QTextCursor c = _campo->textCursor();
            // This fires textChanged again inside the handler. The nested call finds the size at
            // the limit, not above it, and stops there: were the limit 100, a paste reaching 120
            // would be cut once to 100.
            _campo->setPlainText(_campo->toPlainText().left(PlanoDoTurno::kMaximoDoTexto));
            // Replacing the text sends the caret to the start; it goes to the end so that typing
            // continues there.
            c.movePosition(QTextCursor::End);
            _campo->setTextCursor(c);
        }
        // The size counts UTF-16 units, so one emoji can count as two or more.
        _contador->setText(QString::number(_campo->toPlainText().size()) + u" / "_s +
                           QString::number(PlanoDoTurno::kMaximoDoTexto));
    });

    _nota = componentes::textoSimples(idioma::t(u"Inclua passos, arquivos e riscos no plano."_s),
                                      tema::Papel::legenda, cores.naSuperficieVariante);
    _nota->setObjectName(u"plano-nota"_s);
    _nota->setWordWrap(true);
    coluna->addWidget(_nota);

    _botoes = new QWidget;
    auto* botoes = new QHBoxLayout(_botoes);
    botoes->setContentsMargins(0, 0, 0, 0);
    botoes->setSpacing(tema::espaco::p);
    QPointer<CartaoPlanoDoTurno> eu = this;
    _salvarBotao = componentes::botao(idioma::t(u"Salvar"_s), "preenchido");
    _salvarBotao->setObjectName(u"plano-salvar"_s);
    connect(_salvarBotao, &QPushButton::clicked, this, [eu] {
        if (eu) assincrono::soltar(eu->salvar(), u"[plano] salvar: "_s);
    });
    _cancelarBotao = componentes::botao(idioma::t(u"Cancelar"_s));
    _cancelarBotao->setObjectName(u"plano-cancelar"_s);
    connect(_cancelarBotao, &QPushButton::clicked, this, &CartaoPlanoDoTurno::cancelar);
    _editarBotao = componentes::botao(idioma::t(u"Editar plano"_s));
    _editarBotao->setObjectName(u"plano-editar"_s);
    connect(_editarBotao, &QPushButton::clicked, this, &CartaoPlanoDoTurno::editar);
    _aprovarBotao = componentes::botao(idioma::t(u"Aprovar e executar"_s), "preenchido");
    _aprovarBotao->setObjectName(u"plano-aprovar"_s);
    _aprovarBotao->setIcon(recursos::iconeDaInterface(u"play"_s, cores.naPrimaria));
    connect(_aprovarBotao, &QPushButton::clicked, this, [eu] {
        if (eu) assincrono::soltar(eu->aprovar(), u"[plano] aprovar: "_s);
    });
    botoes->addStretch();
    botoes->addWidget(_cancelarBotao);
    botoes->addWidget(_salvarBotao);
    botoes->addWidget(_editarBotao);
    botoes->addWidget(_aprovarBotao);
    coluna->addWidget(_botoes);
    // Must come last, since it touches the widgets created above.
    _redesenhar();
}

// The texts are compared before the move replaces the old one. An unchanged text leaves the field
// alone, which keeps its caret and undo history; a draft being edited is also kept, and cancelling
// it then loads the newer plan.
void CartaoPlanoDoTurno::definirPlano(PlanoDoTurno plano) {
    const bool outroTexto = plano.texto != _plano.texto;
    _plano = std::move(plano);
    if (outroTexto && !_editando) _campo->setPlainText(_plano.texto);
    _redesenhar();
}

void CartaoPlanoDoTurno::_redesenhar() {
    const bool rascunho = _plano.estado == u"rascunho";
    // A state other than "aprovado" reads as waiting, but the buttons appear for "rascunho" alone.
    _status->setText(_plano.estado == u"aprovado" ? idioma::t(u"Plano aprovado"_s)
                                                  : idioma::t(u"Aguardando aprovação"_s));
    _texto->setText(_plano.texto);
    _texto->setVisible(!_editando);
    _campo->setVisible(_editando);
    _contador->setVisible(_editando);
    _nota->setVisible(rascunho && !_plano.estruturaValida());
    _botoes->setVisible(rascunho);
    _salvarBotao->setVisible(_editando);
    _cancelarBotao->setVisible(_editando);
    _editarBotao->setVisible(!_editando);
    _aprovarBotao->setVisible(!_editando);
    _salvarBotao->setEnabled(!_ocupado);
    _cancelarBotao->setEnabled(!_ocupado);
    _editarBotao->setEnabled(!_ocupado);
    _aprovarBotao->setEnabled(!_ocupado && _plano.podeAprovar());
}

void CartaoPlanoDoTurno::editar() {
    _editando = true;
    _redesenhar();
    _campo->setFocus();
}

// Drops the draft by reloading the plan's current text, not the one held when editing began.
void CartaoPlanoDoTurno::cancelar() {
    _editando = false;
    _campo->setPlainText(_plano.texto);
    _redesenhar();
}

// The text is taken before the first wait, so what is typed later is not part of this save.
QCoro::Task<> CartaoPlanoDoTurno::salvar() {
    const QString texto = _campo->toPlainText();
    QPointer<CartaoPlanoDoTurno> eu = this;
    // A lambda coroutine reads its captures from the closure object, which must outlive it. _fazer
    // keeps its own copy in its frame until the action ends.
    auto acao = [eu, texto]() -> QCoro::Task<> {
        // Blank text ends the action without a save, and editing stays open.
        if (!eu || texto.trimmed().isEmpty()) co_return;
        // A copy, so the callback survives if the card is destroyed while it runs.
        auto salvar = eu->_salvar;
        co_await salvar(texto);
        if (!eu) co_return;
        // Reached only when the callback did not throw; a refused save leaves the field open with
        // its text.
        eu->_editando = false;
        eu->_redesenhar();
    };
    co_await _fazer(acao);
}

QCoro::Task<> CartaoPlanoDoTurno::aprovar() {
    QPointer<CartaoPlanoDoTurno> eu = this;
    auto acao = [eu]() -> QCoro::Task<> {
        if (!eu) co_return;
        auto aprovar = eu->_aprovar;
        co_await aprovar();
    };
    co_await _fazer(acao);
}

QCoro::Task<> CartaoPlanoDoTurno::_fazer(std::function<QCoro::Task<>()> acao) {
    // A second action during the first is dropped, not queued.
    if (_ocupado) co_return;
    _ocupado = true;
    _redesenhar();
    QPointer<CartaoPlanoDoTurno> eu = this;
    std::exception_ptr falha;
    try {
        co_await acao();
    } catch (...) {
        falha = std::current_exception();
    }
    // The card may have been destroyed during the wait, so no member is touched before this test.
    if (!eu) co_return;
    if (falha) {
        const QString mensagem = plano_do_turno::mensagemDoErro(falha);
        AvisoNoTopo::avisarNoTopo(this, mensagem);
        Q_EMIT falhou(mensagem);
    }
    _ocupado = false;
    _redesenhar();
}
