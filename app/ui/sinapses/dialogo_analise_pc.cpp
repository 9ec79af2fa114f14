/*
 * Runs a dialog with two stages drawn by one method: `_montar` empties the column and builds it
 * again from the fields, showing the scopes while `_previa` is empty and the preview once it is
 * set. Handlers and coroutines therefore change a field first and call `_montar` after. `_coletar`
 * leads from the first stage to the second, and the send button copies the preview into the
 * result. The free functions wrap this: one opens the dialog and waits for it to finish, the other
 * checks the account around each wait before it sends the text and reports the activity.
 */
#include "ui/sinapses/dialogo_analise_pc.h"

#include "core/base/assincrono.h"
#include "core/base/relogio.h"
#include "core/texto/idioma.h"
#include "sinapses/sinapses_estado.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"

#include <QCheckBox>
#include <QCoro/QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace sinapse_page {

DialogoAnaliseDoPc::DialogoAnaliseDoPc(Zerudad sinapse, QStringList pastas, ServicosDaAnaliseDoPc servicos,
                                       QWidget* pai)
    : QDialog(pai), _sinapse(std::move(sinapse)), _pastas(std::move(pastas)), _servicos(std::move(servicos)) {
    setObjectName(u"sinapse-analise-dialogo"_s);
    setWindowTitle(idioma::t(u"Analisar meu computador"_s));
    setStyleSheet(u"QDialog#sinapse-analise-dialogo { background: %1; }"_s.arg(
        tema::css(tema::atual().cores().dialogo)));
    auto* fora = new QVBoxLayout(this);
    fora->setContentsMargins(24, 20, 24, 16);
    auto* area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"_s);
    auto* conteudo = new QWidget;
    conteudo->setObjectName(u"sinapse-analise-conteudo"_s);
    conteudo->setFixedWidth(560);
    _corpo = new QVBoxLayout(conteudo);
    _corpo->setContentsMargins(0, 0, 0, 0);
    _corpo->setSpacing(8);
    area->setWidget(conteudo);
    // The content is fixed at 560 px and sideways scrolling is off, so a narrower area would cut
    // it with no way to reach the rest; 8 px are left over beside it.
    area->setMinimumWidth(560 + 8);
    fora->addWidget(area);
    // Drawn before the history question is asked, so the dialog does not wait for the answer;
    // until then the sites box is disabled.
    _montar();
    if (_servicos.fontes.permiteHistorico) {
        const std::weak_ptr<bool> vivo = _vivo;
        // The lambda captures nothing and takes the dialog and the token as parameters, because
        // parameters are copied into the coroutine's frame. Captures would live in the lambda
        // object, which is destroyed at the end of this block while the coroutine may still be
        // waiting.
        const auto perguntar = [](DialogoAnaliseDoPc* eu, std::weak_ptr<bool> vivo) -> QCoro::Task<> {
            bool permitido = false;
            try {
                permitido = co_await eu->_servicos.fontes.permiteHistorico();
            } catch (...) {
                // A question that fails counts as no permission: the sites box stays disabled with
                // its reason under it.
                co_return;
            }
            // An answer after the dialog was closed changes nothing.
            if (vivo.expired()) co_return;
            eu->_historicoPermitido = permitido;
            eu->_montar();
        };
        assincrono::soltar(perguntar(this, vivo), u"[sinapses] análise: "_s);
    }
}

DialogoAnaliseDoPc::~DialogoAnaliseDoPc() = default;

// `campo` is a pointer to a member of the scope, so one method serves all five boxes: it reads the
// field for the initial mark and writes the same field on a toggle. Boxes are also disabled while
// a collection runs, whatever `habilitada` says.
QCheckBox* DialogoAnaliseDoPc::_caixa(QVBoxLayout* coluna, const QString& titulo,
                                      bool EscopoDaAnalise::*campo, bool habilitada, const QString& motivo) {
    auto* caixa = new QCheckBox(componentes::textoDeBotao(titulo));
    // Marked before the signal is connected below. The other way round, building a marked box
    // would emit `toggled` and call `_montar` from inside `_montar`.
    caixa->setChecked(_escopo.*campo);
    caixa->setEnabled(habilitada && !_coletando);
    // Empty when off and filled when on, in both themes.
    const tema::Cores& c = tema::atual().cores();
    caixa->setStyleSheet(u"QCheckBox { color: %3; spacing: 10px; } QCheckBox:disabled { color: %4; }"
                         u"QCheckBox::indicator { width: 16px; height: 16px; border: 2px solid %1; "
                         u"border-radius: 5px; background: transparent; }"
                         u"QCheckBox::indicator:checked { background: %2; border-color: %2; }"_s.arg(
                             tema::css(c.contorno), tema::css(c.primaria), tema::css(c.naSuperficie),
                             tema::css(c.naSuperficieVariante)));
    connect(caixa, &QCheckBox::toggled, this, [this, campo](bool marcada) {
        _escopo.*campo = marcada;
        // Rebuilding refreshes the preview button, which depends on the scopes. It also takes out
        // the very box whose signal is running, so `tirarDaTela` must not destroy a widget on the
        // spot.
        _montar();
    });
    coluna->addWidget(caixa);
    if (!motivo.isEmpty()) {
        QLabel* porque = componentes::textoSimples(motivo, 12, tema::atual().cores().naSuperficieVariante);
        porque->setWordWrap(true);
        // Lines the reason up with the box's title: 16 px of indicator, 2 px of border on each
        // side and 10 px of spacing make 30.
        porque->setContentsMargins(30, 0, 0, 0);
        coluna->addWidget(porque);
    }
    return caixa;
}

void DialogoAnaliseDoPc::_montar() {
    // `takeAt` hands over the layout item but not its widget, so the two are disposed of
    // separately. The stretch at the end has no widget and is only deleted.
    while (QLayoutItem* item = _corpo->takeAt(0)) {
        if (QWidget* w = item->widget()) componentes::tirarDaTela(w);
        delete item;
    }
    const tema::Cores& c = tema::atual().cores();
    QLabel* titulo = componentes::textoSimples(
        idioma::t(_previa ? u"Prévia da análise"_s : u"Analisar meu computador"_s), 18, c.naSuperficie, true);
    titulo->setObjectName(u"sinapse-analise-titulo"_s);
    _corpo->addWidget(titulo);
    if (!_previa) {
        QLabel* nota = componentes::textoSimples(
            idioma::t(u"Escolha o que compartilhar. Nenhum conteúdo de arquivo será lido."_s), 13,
            c.naSuperficieVariante);
        nota->setWordWrap(true);
        _corpo->addWidget(nota);
        _caixa(_corpo, idioma::t(u"Pastas liberadas para a Zerudad"_s), &EscopoDaAnalise::pastas);
        _caixa(_corpo, idioma::t(u"Downloads dos últimos 7 dias"_s), &EscopoDaAnalise::downloads);
        _caixa(_corpo, idioma::t(u"Tarefas pendentes"_s), &EscopoDaAnalise::tarefas);
        _caixa(_corpo, idioma::t(u"E-mails sem resposta e anexos prometidos"_s), &EscopoDaAnalise::emails);
        QCheckBox* sites =
            _caixa(_corpo, idioma::t(u"Sites visitados (extensão do navegador)"_s), &EscopoDaAnalise::sites,
                   _historicoPermitido,
                   _historicoPermitido
                       ? QString()
                       : idioma::t(u"Pareie a extensão e permita o histórico no popup do navegador."_s));
        sites->setObjectName(u"sinapse-analise-sites"_s);
    } else {
        // Read-only but selectable: what is sent is exactly what is shown.
        auto* previa = new QPlainTextEdit;
        previa->setObjectName(u"sinapse-analise-previa"_s);
        previa->setReadOnly(true);
        previa->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        // Set as plain text, so any markup in the collected names appears literally.
        previa->setPlainText(*_previa);
        previa->setMinimumHeight(320);
        _corpo->addWidget(previa);
    }
    if (_erro) {
        QLabel* erro = componentes::textoSimples(*_erro, 13, c.erro);
        erro->setObjectName(u"sinapse-analise-erro"_s);
        erro->setWordWrap(true);
        _corpo->addWidget(erro);
    }
    auto* acoes = new QWidget;
    auto* linha = new QHBoxLayout(acoes);
    linha->setContentsMargins(0, 8, 0, 0);
    linha->addStretch();
    QPushButton* cancelar = componentes::botao(idioma::t(u"Cancelar"_s));
    cancelar->setObjectName(u"sinapse-analise-cancelar"_s);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    linha->addWidget(cancelar);
    if (!_previa) {
        QPushButton* ver = componentes::botao(idioma::t(u"Ver prévia"_s), "preenchido");
        ver->setObjectName(u"sinapse-analise-ver"_s);
        const EscopoDaAnalise& e = _escopo;
        // At least one scope must be marked, and no collection may be running. With all five off
        // there would be nothing to collect.
        ver->setEnabled(!_coletando && (e.pastas || e.downloads || e.tarefas || e.emails || e.sites));
        connect(ver, &QPushButton::clicked, this,
                [this] { assincrono::soltar(_coletar(), u"[sinapses] análise: "_s); });
        linha->addWidget(ver);
    } else {
        QPushButton* enviar = componentes::botao(idioma::t(u"Enviar para a Zerudad"_s), "preenchido");
        enviar->setObjectName(u"sinapse-analise-enviar"_s);
        connect(enviar, &QPushButton::clicked, this, [this] {
            // The result is set before `accept`, which emits `finished`: whoever waits for that
            // signal reads the result next. Closing by any other way leaves it empty.
            _resultado = _previa;
            accept();
        });
        linha->addWidget(enviar);
    }
    _corpo->addWidget(acoes);
    _corpo->addStretch();
}

// Collects with a copy of the scopes and redraws twice: at the start, to disable the boxes and the
// button, and at the end, with the preview or an error. A call made during a collection returns at
// once.
QCoro::Task<> DialogoAnaliseDoPc::_coletar() {
    if (_coletando) co_return;
    const std::weak_ptr<bool> vivo = _vivo;
    // Raised before `_montar`, which reads it to disable the controls; the old error is cleared
    // here too, so it is not shown during a new try.
    _coletando = true;
    _erro.reset();
    _montar();
    std::optional<QString> texto;
    try {
        const EscopoDaAnalise escopo = _escopo;
        texto = _servicos.coletar
                    ? co_await _servicos.coletar(escopo, _sinapse, _pastas, _servicos.fontes)
                    : co_await AnaliseDoPc::coletar(escopo, _sinapse, _pastas, _servicos.fontes);
    } catch (...) {
        // Nothing partial is previewed; the person may change the scopes and try again.
    }
    // The token is tested first because `isVisible` reads the dialog itself, which may be gone.
    // The second test covers a dialog that is closed but not yet destroyed.
    if (vivo.expired() || !isVisible()) co_return;
    // This tests for a value, not for its length: an empty collected text still leads to the
    // preview, and only an exception leads to the error.
    if (texto)
        _previa = std::move(texto);
    else
        _erro = idioma::t(u"Não foi possível coletar este escopo. Revise as permissões e tente novamente."_s);
    _coletando = false;
    _montar();
}

QCoro::Task<std::optional<QString>> escolherAnaliseDoPc(QWidget* pai, Zerudad sinapse, QStringList pastas,
                                                        ServicosDaAnaliseDoPc servicos) {
    // Held by a guarded pointer because the dialog deletes itself on closing, so it can be gone
    // when the wait ends; that case answers none, like a cancel.
    QPointer<DialogoAnaliseDoPc> dialogo = new DialogoAnaliseDoPc(
        std::move(sinapse), std::move(pastas), std::move(servicos), pai ? pai->window() : nullptr);
    dialogo->setAttribute(Qt::WA_DeleteOnClose);
    dialogo->open();
    co_await qCoro(dialogo.data(), &QDialog::finished);
    if (!dialogo) co_return std::nullopt;
    co_return dialogo->resultado();
}

// `estado` is a reference used after every wait, so it must outlive the whole task. An unknown
// companion ends it before any dialog opens.
QCoro::Task<> analisarComputador(QWidget* painel, QString sinapseId, SinapsesEstado& estado,
                                 ServicosDaAnaliseDoPc servicos) {
    const QPointer<QWidget> vivo(painel);
    const QString conta = estado._conta();
    const std::optional<Zerudad> sinapse = estado.porId(sinapseId);
    if (!sinapse) co_return;
    // Copied before `servicos` is moved into the dialog call, since the sender is needed after the
    // dialog has closed.
    const FontesDaAnalise fontes = servicos.fontes;
    const std::optional<QString> texto =
        co_await escolherAnaliseDoPc(painel, *sinapse, estado.pastasDe(sinapseId), std::move(servicos));
    // The dialog may stay open for long, so the account is compared with the one noted at the
    // start: text collected under one account must not go into another's conversation.
    if (!texto || !vivo || estado._conta() != conta) co_return;
    const QString conversa = co_await estado.garantirConversa(*sinapse);
    // Getting the conversation is another wait, so the account is compared again. The panel is no
    // longer checked: once past the test above, the sending goes on even if the panel closes.
    if (estado._conta() != conta) co_return;
    // Without a sender this is false, so the activity is reported as "pedindo".
    const bool enviado = fontes.enviarNaConversa ? co_await fontes.enviarNaConversa(conversa, *texto) : false;
    co_await estado.relatarAtividade(
        sinapseId, AtividadeDaSinapse{idioma::t(u"Análise do computador"_s), u"tarefa"_s,
                                      enviado ? u"ok"_s : u"pedindo"_s, u"pc"_s, relogio::agoraMs() / 1000});
}

} // namespace sinapse_page
