/*
 * Asks for the password and an explicit confirmation, then sends the account deletion through its
 * own ZuSync client. The state lives in entendeu, excluindo and erro; code that changes one of
 * them calls _atualizar, which derives the look of the controls from the three. A refused deletion
 * leaves the dialog open with the message, while success or the stay button emits concluiu, which
 * abrir turns into the result of the panel.
 */
#include "ui/conta/excluir_conta_dialogo.h"

#include "core/base/assincrono.h"
#include "core/rede/transport_erro.h"
#include "core/texto/idioma.h"
#include "ui/base/componentes.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"
#include "ui/conta/dialogos_da_conta.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Takes UTF-16 literals ending in a null, since fromUtf16 without a length reads up to it.
QString t(const char16_t* texto) {
    return idioma::t(QString::fromUtf16(texto));
}

} // namespace

ExcluirContaDialogo::ExcluirContaDialogo(ZuSync cliente, QWidget* pai)
    : QWidget(pai), _cliente(std::move(cliente)) {
    setObjectName(QStringLiteral("excluir-conta"));
    const tema::Cores& c = tema::atual().cores();
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(tema::espaco::gg, tema::espaco::gg, tema::espaco::gg, tema::espaco::g);
    col->setSpacing(tema::espaco::m);
    col->addWidget(componentes::rotulo(t(u"Excluir minha conta?"), "tituloDeDialogo"));
    col->addWidget(
        componentes::rotulo(t(u"Apaga para sempre a sua conta, as conversas guardadas no servidor, os "
                              u"arquivos que você enviou e o saldo que ainda houver. Não dá para desfazer "
                              u"nem para recuperar depois."),
                            "secundario"));
    _senha = new QLineEdit;
    _senha->setObjectName(QStringLiteral("excluir-senha"));
    _senha->setPlaceholderText(t(u"Sua senha atual"));
    _senha->setEchoMode(QLineEdit::Password);
    dialogos_da_conta::estilizarCampo(_senha);
    col->addWidget(_senha);
    auto* nota = componentes::rotulo(
        t(u"Deixe em branco se você entra pelo Google, pelo Facebook ou pela Apple."), "legenda");
    // Caps the note at two lines of text plus 4 pixels: a line spacing of 16 gives 36.
    nota->setMaximumHeight(nota->fontMetrics().lineSpacing() * 2 + 4);
    col->addWidget(nota);
    _caixa = new QCheckBox(t(u"Entendi que não dá para desfazer."));
    _caixa->setObjectName(QStringLiteral("excluir-entendi"));
    dialogos_da_conta::estilizarCaixa(_caixa);
    connect(_caixa, &QCheckBox::toggled, this, [this](bool marcado) {
        entendeu = marcado;
        _atualizar();
    });
    col->addWidget(_caixa);
    _erro = componentes::rotulo(QString());
    _erro->setObjectName(QStringLiteral("excluir-erro"));
    _erro->setStyleSheet(QStringLiteral("color: %1;").arg(tema::css(c.erro)));
    col->addWidget(_erro);

    auto* botoes = new QHBoxLayout;
    botoes->setSpacing(tema::espaco::p);
    botoes->addStretch();
    _ficar = componentes::botao(t(u"Ficar"));
    _ficar->setObjectName(QStringLiteral("excluir-ficar"));
    connect(_ficar, &QPushButton::clicked, this, [this] { Q_EMIT concluiu(false); });
    botoes->addWidget(_ficar);
    _excluirBotao = componentes::botao(t(u"Excluir minha conta"), "perigo");
    _excluirBotao->setObjectName(QStringLiteral("excluir-confirmar"));
    // The button gets a layout of its own so that the spinner can sit centred inside it.
    auto* dentro = new QHBoxLayout(_excluirBotao);
    _girando = new QProgressBar;
    // A range of 0 to 0 makes the bar a busy indicator with no percentage.
    _girando->setRange(0, 0);
    _girando->setTextVisible(false);
    _girando->setFixedSize(20, 4);
    dentro->addWidget(_girando, 0, Qt::AlignCenter);
    // A clicked slot cannot await, so the task is started and let go here.
    connect(_excluirBotao, &QPushButton::clicked, this,
            [this] { assincrono::soltar(_excluir(), u"[conta] a exclusao falhou: "_qs); });
    botoes->addWidget(_excluirBotao);
    col->addLayout(botoes);
    // Must come last, as it touches the widgets created above. With entendeu still false the
    // delete button starts disabled.
    _atualizar();
}

void ExcluirContaDialogo::_atualizar() {
    _senha->setEnabled(!excluindo);
    _caixa->setEnabled(!excluindo);
    _erro->setText(erro);
    _erro->setVisible(!erro.isEmpty());
    _ficar->setEnabled(!excluindo);
    _excluirBotao->setEnabled(entendeu && !excluindo);
    // While deleting the spinner takes the label's place; the button keeps its width.
    _excluirBotao->setMinimumWidth(_excluirBotao->sizeHint().width());
    // The minimum width is taken just before this line, while the button still has its label;
    // clearing the text first would let it shrink.
    _excluirBotao->setText(excluindo ? QString() : t(u"Excluir minha conta"));
    _girando->setVisible(excluindo);
}

// Sends the deletion once. The flag and the disabled controls are set before the first co_await,
// so a second click during the request finds the guard closed.
QCoro::Task<> ExcluirContaDialogo::_excluir() {
    if (!entendeu || excluindo) co_return;
    // The dialog can be destroyed while the request runs; after the wait no member may be touched
    // until this pointer has been checked.
    QPointer<ExcluirContaDialogo> eu(this);
    excluindo = true;
    erro.clear();
    _atualizar();
    const QString senha = _senha->text(); // as typed
    QString falha;
    bool excluida = false;
    try {
        co_await _cliente.excluirConta(senha);
        excluida = true;
    } catch (const LlmException& e) {
        falha = e.mensagem;
    } catch (const std::exception& e) {
        falha = QString::fromUtf8(e.what());
    }
    if (!eu) co_return;
    if (excluida) {
        // excluindo stays true on success, so the controls remain locked until the panel closes.
        Q_EMIT concluiu(true);
        co_return;
    }
    // Removes the first "Exception: " marker, 11 characters with its space: "Exception: senha
    // errada" is shown as "senha errada". Text before the marker is kept.
    const qsizetype onde = falha.indexOf(u"Exception: ");
    if (onde >= 0) falha.remove(onde, 11);
    // Unlocks the form for another try; the typed password and the ticked box are left as they
    // were.
    excluindo = false;
    erro = falha;
    _atualizar();
}

QCoro::Task<bool> ExcluirContaDialogo::abrir(QWidget* contexto, ZuSync cliente) {
    auto construir = [cliente](largura::Painel& painel) -> QWidget* {
        auto* d = new ExcluirContaDialogo(cliente);
        QPointer<largura::Painel> p(&painel);
        connect(d, &ExcluirContaDialogo::concluiu, d, [p](bool excluida) {
            if (p) p->fechar(excluida);
        });
        return d;
    };
    largura::OpcoesDoPainel opcoes;
    opcoes.largura = 460;
    // Leaving goes through the dialog's own buttons, so a stray click cannot hide a deletion that
    // is under way.
    opcoes.dispensavel = false;
    const auto r = co_await largura::abrirPainel(contexto, std::move(construir), opcoes);
    co_return r && r->toBool();
}
