/*
 * Lets a person register external build servers, test them, send builds to them and follow the
 * runs, all from one card. The free functions turn typed text into values and states into labels;
 * the dialogs only collect input, and `ExecutoresExternosDaPagina` does the work in coroutines
 * that wait for dialogs, the network and the store. A coroutine that uses the page after a wait
 * checks `_vivo` first, and `_vale` where the page must also be visible. `_geracao` is raised
 * before `mudou` announces a new diagnosis or connection state, so `assinatura` already differs
 * when a listener hears of it.
 */
#include "ui/tarefas/executores_externos.h"

#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/base/assincrono.h"
#include "core/base/relogio.h"
#include "core/projetos/metricas_projeto.h"
#include "core/texto/formatos.h"
#include "core/texto/idioma.h"
#include "data/store.h"
#include "plataforma/recursos.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/componentes.h"
#include "ui/base/controles.h"
#include "ui/base/tema.h"

#include <QComboBox>
#include <QCoro/QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace executores_externos {

// Lowercases the name, turns each run of other characters into one hyphen and trims the ends: "Meu
// Servidor (2)" becomes "meu-servidor-2-" and then "meu-servidor-2". Accented letters count as
// other characters, so "Máquina" gives "m-quina". A name with nothing usable becomes "executor",
// so the result is never empty.
QString slugDoNome(const QString& nome) {
    static const QRegularExpression fora(u"[^a-z0-9]+"_s);
    QString s = nome.toLower();
    s.replace(fora, u"-"_s);
    while (s.startsWith(u'-'))
        s.remove(0, 1);
    while (s.endsWith(u'-'))
        s.chop(1);
    return s.isEmpty() ? u"executor"_s : s;
}

// The time keeps two executors of the same name apart: "Meu Servidor" at 1700000000000 gives
// "external.meu-servidor.1700000000000".
QString idNovo(const QString& nome, qint64 agoraMs) {
    return u"external."_s + slugDoNome(nome) + u'.' + QString::number(agoraMs);
}

// Answers cents, or nothing for text that is not an amount: "12,50" becomes 12.5 and then 1250,
// while "", "-3", "1.234,56" and "12,505" are refused. Nothing is kept apart from 0, which is an
// amount a person may type.
std::optional<int> centavosDoOrcamento(const QString& texto) {
    // Reais with at most one decimal separator, a comma or a point; nothing else.
    static const QRegularExpression numero(u"^\\d{1,9}(?:[.,]\\d{0,2})?$"_s);
    const QString t = texto.trimmed();
    if (!numero.match(t).hasMatch()) return std::nullopt;
    bool ok = false;
    const double reais = QString(t).replace(u',', u'.').toDouble(&ok);
    if (!ok || reais < 0) return std::nullopt;
    // Rounded because a decimal amount is rarely exact in binary: 0.29 * 100 comes out just under
    // 29, and a plain cast would cut it to 28.
    return int(std::llround(reais * 100));
}

// Whole minutes only: "45" gives 45, while "1,5", "-3" and an empty field give nothing. Six digits
// at most keep the value within an `int`, so `toInt` needs no check of its own.
std::optional<int> minutosDoLimite(const QString& texto) {
    static const QRegularExpression inteiro(u"^\\d{1,6}$"_s);
    const QString t = texto.trimmed();
    if (!inteiro.match(t).hasMatch()) return std::nullopt;
    return t.toInt();
}

QString rotuloDoEstado(EstadoExecucaoExterna estado) {
    switch (estado) {
    case EstadoExecucaoExterna::aguardando:
        return idioma::t(u"Aguardando"_s);
    case EstadoExecucaoExterna::rodando:
        return idioma::t(u"Em execução"_s);
    case EstadoExecucaoExterna::pausada:
        return idioma::t(u"Pausada"_s);
    case EstadoExecucaoExterna::concluida:
        return idioma::t(u"Concluída"_s);
    case EstadoExecucaoExterna::falhou:
        return idioma::t(u"Falhou"_s);
    case EstadoExecucaoExterna::cancelada:
        return idioma::t(u"Cancelada"_s);
    }
    return {};
}

QString textoDoValor(qint64 centavos) {
    return formatos::formatarDinheiro(double(centavos));
}

// Joins only the parts that are known, for example "build.exemplo.com · 42 ms · linux x86_64 ·
// v1.4 · Capacidade: 2". Before the first diagnosis just the host is left; after one without
// capacities, the latency and the error follow the host.
QString subtituloDoExecutor(const ConfiguracaoExecutorExterno& configuracao,
                            const std::optional<DiagnosticoExecutorExterno>& diagnostico) {
    QStringList partes;
    if (!configuracao.endpoint.host().isEmpty()) partes << configuracao.endpoint.host();
    if (diagnostico) {
        partes << idioma::t(u"%1 ms"_s).arg(diagnostico->latenciaMs);
        if (const auto& c = diagnostico->capacidades) {
            if (!c->system.isEmpty()) {
                QStringList sistema{c->system};
                if (!c->architecture.isEmpty()) sistema << c->architecture;
                partes << sistema.join(u' ');
            }
            if (!c->executorVersion.isEmpty()) partes << u"v"_s + c->executorVersion;
            partes << idioma::t(u"Capacidade: %1"_s).arg(c->concurrencyLimit);
            if (c->freeDiskBytes > 0)
                partes << idioma::t(u"Espaço livre: %1"_s)
                              .arg(metricas_projeto::formatarBytesProjeto(c->freeDiskBytes));
        }
        if (!diagnostico->erro.isEmpty()) partes << idioma::t(diagnostico->erro);
    }
    return partes.join(u" · "_s);
}

// Appends only what has something to say: a queue position from 1 up, a cost above 0, artifacts if
// there are some, and the error last. A run second in the queue and without a cost reads "Servidor
// · Aguardando · 2º na fila".
QString subtituloDaExecucao(const RegistroExecucaoExterna& registro, const QString& nomeDoExecutor) {
    QString s = nomeDoExecutor + u" · "_s + rotuloDoEstado(registro.state);
    if (registro.queuePosition >= 1) s += u" · "_s + idioma::t(u"%1º na fila"_s).arg(registro.queuePosition);
    if (registro.estimatedCostCents > 0) s += u" · "_s + textoDoValor(registro.estimatedCostCents);
    if (!registro.artifacts.isEmpty())
        s += u" · "_s + idioma::t(u"%1 artefatos"_s).arg(registro.artifacts.size());
    if (!registro.error.isEmpty()) s += u" · "_s + idioma::t(registro.error);
    return s;
}

// Reduces an exception to a sentence for the person. The technical prefixes go first, so that
// `idioma::t` receives the bare message: "Bad state: x" and "FormatException: x" both reach it as
// "x".
QString textoDaFalha(std::exception_ptr falha) {
    QString t = executor_externo::textoDaFalha(falha);
    for (const QString& prefixo : {u"Bad state: "_s, u"FormatException: "_s})
        if (t.startsWith(prefixo)) t = t.mid(prefixo.size());
    return idioma::t(t);
}

} // namespace executores_externos

namespace {

using namespace executores_externos;

QLabel* rotuloDoCampo(const QString& texto) {
    QLabel* l = componentes::textoSimples(texto, 13, tema::atual().cores().naSuperficie, true);
    l->setWordWrap(true);
    return l;
}

QLabel* explicacaoDoCampo(const QString& texto) {
    QLabel* l = componentes::textoSimples(texto, 12, tema::atual().cores().naSuperficieVariante);
    l->setWordWrap(true);
    return l;
}

QLineEdit* campo(const QString& nome, const QString& texto, const QString& dica) {
    auto* e = new QLineEdit(texto);
    e->setObjectName(nome);
    e->setPlaceholderText(dica);
    return e;
}

// The fields are the dialog's own colour: a thin outline shows where to type.
void contornarCampos(QDialog* dialogo) {
    dialogo->setStyleSheet(u"QLineEdit, QPlainTextEdit { border: 1px solid %1; }"_s.arg(
        tema::css(tema::atual().cores().contornoVariante)));
}

// The two buttons at a dialog's foot: the refusing one first.
QPushButton* rodapeDoDialogo(QDialog* dialogo, QVBoxLayout* coluna, const QString& aceitar) {
    auto* linha = new QHBoxLayout;
    linha->addStretch(1);
    auto* cancelar = componentes::botao(idioma::t(u"Cancelar"_s));
    cancelar->setObjectName(u"cancelar"_s);
    // Refusing needs nothing from the form, so it is wired here. The accepting button is returned
    // unconnected: the executor dialog accepts at once, the run dialog goes through `_revisar`
    // first.
    QObject::connect(cancelar, &QPushButton::clicked, dialogo, &QDialog::reject);
    linha->addWidget(cancelar);
    auto* ok = componentes::botao(aceitar, "preenchido");
    ok->setObjectName(u"aceitar"_s);
    linha->addWidget(ok);
    coluna->addSpacing(tema::espaco::p);
    coluna->addLayout(linha);
    return ok;
}

// Opens `dialogo` and answers how it closed; it is freed afterwards.
QCoro::Task<bool> aberto(QPointer<QDialog> dialogo) {
    dialogo->open();
    const int resultado = co_await qCoro(dialogo.data(), &QDialog::finished);
    co_return resultado == QDialog::Accepted;
}

// Asks a yes or no question and frees its own dialog. Closing it in another way than by accepting,
// such as with Escape, answers false, so callers treat false as "do nothing". The texts are values
// because a coroutine may outlive its caller's strings.
QCoro::Task<bool> confirmar(QWidget* dono, QString titulo, QString texto, QString aceitar, bool perigo) {
    QPointer<QDialog> dialogo = new QDialog(dono ? dono->window() : nullptr);
    dialogo->setObjectName(u"confirmacao-executor"_s);
    const tema::Cores& c = tema::atual().cores();
    componentes::montarConfirmacao(dialogo, titulo, texto, perigo ? c.erro : c.primaria,
                                   idioma::t(u"Cancelar"_s), aceitar, perigo ? "perigo" : "preenchido");
    const bool sim = co_await aberto(dialogo);
    // The pointer is empty when the window took the dialog with it. `deleteLater` is needed
    // because this code can resume from inside the dialog's own `finished` signal, where the
    // sender must not be deleted directly.
    if (dialogo) dialogo->deleteLater();
    co_return sim;
}

} // namespace

// -- The add and edit dialog.

DialogoExecutorExterno::DialogoExecutorExterno(const std::optional<ConfiguracaoExecutorExterno>& existente,
                                               QWidget* pai)
    : QDialog(pai) {
    // Without `existente` the form adds an executor; with it the fields start from the stored
    // values. Nothing is checked or stored here: `editar` reads `dados` after the dialog closes
    // and validates there.
    setObjectName(u"dialogo-executor-externo"_s);
    const QString titulo = existente ? idioma::t(u"Editar executor"_s) : idioma::t(u"Adicionar executor"_s);
    setWindowTitle(titulo);
    setFixedWidth(520);
    contornarCampos(this);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(tema::espaco::gg, tema::espaco::gg, tema::espaco::gg, tema::espaco::g);
    v->setSpacing(tema::espaco::xs);
    v->addWidget(componentes::textoSimples(titulo, 18, tema::atual().cores().naSuperficie, true));
    v->addSpacing(tema::espaco::p);
    v->addWidget(rotuloDoCampo(idioma::t(u"Nome"_s)));
    _nome = campo(u"nome"_s, existente ? existente->name : QString(), {});
    v->addWidget(_nome);
    v->addSpacing(tema::espaco::p);
    v->addWidget(rotuloDoCampo(idioma::t(u"Endpoint HTTPS"_s)));
    _endpoint = campo(u"endpoint"_s, existente ? existente->endpoint.toString() : QString(),
                      u"https://build.exemplo.com/exec"_s);
    v->addWidget(_endpoint);
    v->addSpacing(tema::espaco::p);
    v->addWidget(rotuloDoCampo(idioma::t(u"Token no cofre (opcional)"_s)));
    // The field starts empty even when editing, so the stored token is not put on screen. `editar`
    // takes an empty field as "keep the stored one".
    _token = campo(u"token"_s, {}, {});
    _token->setEchoMode(QLineEdit::Password);
    v->addWidget(_token);
    v->addWidget(explicacaoDoCampo(existente ? idioma::t(u"Deixe vazio para manter o token atual."_s)
                                             : idioma::t(u"O token não entra no catálogo nem nos logs."_s)));
    v->addSpacing(tema::espaco::p);
    auto* linha = new QHBoxLayout;
    QLabel* rotuloRede = rotuloDoCampo(idioma::t(u"Permitir rede durante o build"_s));
    linha->addWidget(rotuloRede, 1);
    _rede = new Interruptor;
    _rede->setObjectName(u"rede"_s);
    _rede->setCheckable(true);
    _rede->setChecked(existente && existente->networkAllowed);
    linha->addWidget(_rede);
    v->addLayout(linha);
    QPushButton* salvar = rodapeDoDialogo(this, v, idioma::t(u"Salvar"_s));
    connect(salvar, &QPushButton::clicked, this, &QDialog::accept);
}

// The struct is filled by position, and the endpoint and the name are both text, so swapping them
// would still compile. The token is passed on as typed; `editar` trims it before deciding whether
// there is one.
DadosDoExecutor DialogoExecutorExterno::dados() const {
    return {_endpoint->text().trimmed(), _nome->text().trimmed(), _rede->isChecked(), _token->text()};
}

// -- The new run dialog.

DialogoNovaExecucaoExterna::DialogoNovaExecucaoExterna(const ConfiguracaoExecutorExterno& configuracao,
                                                       const CapacidadesExecutorExterno& capacidades,
                                                       QString conversaId, QWidget* pai)
    : QDialog(pai), _conversaId(std::move(conversaId)) {
    setObjectName(u"dialogo-nova-execucao-externa"_s);
    setWindowTitle(idioma::t(u"Nova execução externa"_s));
    setFixedWidth(560);
    contornarCampos(this);
    auto* externa = new QVBoxLayout(this);
    externa->setContentsMargins(0, 0, 0, tema::espaco::g);
    auto* rolagem = new QScrollArea;
    rolagem->setWidgetResizable(true);
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rolagem->setStyleSheet(u"QScrollArea { background: transparent; }"_s);
    rolagem->viewport()->setAutoFillBackground(false);
    auto* miolo = new QWidget;
    miolo->setAutoFillBackground(false);
    auto* v = new QVBoxLayout(miolo);
    v->setContentsMargins(tema::espaco::gg, tema::espaco::gg, tema::espaco::gg, 0);
    v->setSpacing(tema::espaco::xs);
    v->addWidget(componentes::textoSimples(idioma::t(u"Nova execução externa"_s), 18,
                                           tema::atual().cores().naSuperficie, true));
    v->addSpacing(tema::espaco::p);
    v->addWidget(rotuloDoCampo(idioma::t(u"Repositório"_s)));
    _repositorio = campo(u"repositorio"_s, {}, u"https://github.com/exemplo/app.git"_s);
    v->addWidget(_repositorio);
    v->addSpacing(tema::espaco::p);
    v->addWidget(rotuloDoCampo(idioma::t(u"Revisão Git"_s)));
    _revisao = campo(u"revisao"_s, u"HEAD"_s, {});
    v->addWidget(_revisao);
    v->addSpacing(tema::espaco::p);
    v->addWidget(rotuloDoCampo(idioma::t(u"Plataforma"_s)));
    _plataforma = new QComboBox;
    _plataforma->setObjectName(u"plataforma"_s);
    // A sorted copy gives the same order whatever order the executor reports. With no platform
    // reported "linux" is offered, so the list has at least one item for `_revisar` to read.
    QStringList plataformas = capacidades.platforms;
    std::sort(plataformas.begin(), plataformas.end());
    if (plataformas.isEmpty()) plataformas << u"linux"_s;
    _plataforma->addItems(plataformas);
    _plataforma->setCurrentIndex(0);
    v->addWidget(_plataforma);
    _plataforma->setMinimumHeight(_revisao->sizeHint().height());
    v->addSpacing(tema::espaco::p);
    v->addWidget(rotuloDoCampo(idioma::t(u"Comando de build"_s)));
    _comando = new QPlainTextEdit;
    _comando->setObjectName(u"comando"_s);
    const int linhaDeTexto = _comando->fontMetrics().lineSpacing();
    _comando->setMinimumHeight(linhaDeTexto * 2 + 16);
    _comando->setMaximumHeight(linhaDeTexto * 4 + 16);
    v->addWidget(_comando);
    v->addSpacing(tema::espaco::p);
    auto* numeros = new QHBoxLayout;
    numeros->setSpacing(tema::espaco::m);
    auto* colunaDoLimite = new QVBoxLayout;
    colunaDoLimite->addWidget(rotuloDoCampo(idioma::t(u"Limite em minutos"_s)));
    _limite = campo(u"limite"_s, u"45"_s, {});
    _limite->setInputMethodHints(Qt::ImhDigitsOnly);
    colunaDoLimite->addWidget(_limite);
    numeros->addLayout(colunaDoLimite, 1);
    auto* colunaDoOrcamento = new QVBoxLayout;
    colunaDoOrcamento->addWidget(rotuloDoCampo(idioma::t(u"Orçamento máximo (R$)"_s)));
    _orcamento = campo(u"orcamento"_s, u"0"_s, {});
    _orcamento->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    colunaDoOrcamento->addWidget(_orcamento);
    numeros->addLayout(colunaDoOrcamento, 1);
    v->addLayout(numeros);
    v->addSpacing(tema::espaco::p);
    auto* linhaDaRede = new QHBoxLayout;
    linhaDaRede->addWidget(rotuloDoCampo(idioma::t(u"Permitir rede durante o build"_s)), 1);
    _rede = new Interruptor;
    _rede->setObjectName(u"rede"_s);
    _rede->setCheckable(true);
    // Off from the start: when the executor does not allow the network the switch is also
    // disabled, so it stays off and the request carries `networkAllowed` as false.
    _rede->setChecked(false);
    // Only an executor allowed the network may be given it for a run.
    _rede->setEnabled(configuracao.networkAllowed);
    linhaDaRede->addWidget(_rede);
    v->addLayout(linhaDaRede);
    _erro = componentes::textoSimples({}, 12, tema::atual().cores().erro);
    _erro->setObjectName(u"erro"_s);
    _erro->setWordWrap(true);
    // The dialog's height is measured with this line hidden and then fixed, so the form may have
    // to scroll once `_revisar` shows it.
    _erro->hide();
    v->addWidget(_erro);
    rolagem->setWidget(miolo);
    externa->addWidget(rolagem, 1);
    // The footer stays outside the scroll area, so its buttons remain in reach when the form is
    // taller than the dialog.
    auto* rodape = new QVBoxLayout;
    rodape->setContentsMargins(tema::espaco::gg, 0, tema::espaco::gg, 0);
    QPushButton* revisar = rodapeDoDialogo(this, rodape, idioma::t(u"Revisar e executar"_s));
    externa->addLayout(rodape);
    connect(revisar, &QPushButton::clicked, this, &DialogoNovaExecucaoExterna::_revisar);
    // The whole form when it fits, scrolling past 640.
    setFixedHeight(
        std::min(640, miolo->sizeHint().height() + rodape->sizeHint().height() + tema::espaco::gg * 2));
}

void DialogoNovaExecucaoExterna::_revisar() {
    // A limit or a budget that is not a number is said here: read as a default it would run the
    // build for another time or, for the budget, with no ceiling at all.
    const std::optional<int> minutos = minutosDoLimite(_limite->text());
    const std::optional<int> centavos = centavosDoOrcamento(_orcamento->text());
    if (!minutos || !centavos) {
        // With both numbers wrong the limit is named first; once it is corrected, the next press
        // names the budget.
        _erro->setText(!minutos ? idioma::t(u"Digite o limite em minutos como um número inteiro."_s)
                                : idioma::t(u"Digite o orçamento como um número, por exemplo 12,50."_s));
        _erro->show();
        return;
    }
    PedidoExecucaoExterna p;
    p.id = u"run-"_s + QString::number(relogio::agoraMs() * 1000);
    p.conversationId = _conversaId;
    p.repository = _repositorio->text().trimmed();
    p.revision = _revisao->text().trimmed();
    p.platform = _plataforma->currentText();
    p.command = _comando->toPlainText().trimmed();
    p.timeoutMinutes = *minutos;
    p.budgetCents = *centavos;
    p.networkAllowed = _rede->isChecked();
    // Stored before `accept`, because accepting emits `finished`, which wakes `novaExecucao`, and
    // that reads the request from this dialog.
    _pedido = std::move(p);
    accept();
}

// -- The home cloud's line.

BlocoNuvemDaCasa::BlocoNuvemDaCasa(const std::optional<ConfiguracaoExecutorExterno>& casa,
                                   const std::optional<DiagnosticoExecutorExterno>& diagnostico,
                                   bool conectando, std::function<void()> conectar, QWidget* pai)
    : QWidget(pai) {
    // The text depends on whether the home cloud is in the catalogue, the control on whether a
    // connection is under way. Both are settled when the block is built, so a change of state
    // needs a new block from `cartao`.
    setObjectName(u"nuvem-da-casa"_s);
    const tema::Cores& c = tema::atual().cores();
    _caixa = new QBoxLayout(QBoxLayout::LeftToRight, this);
    _caixa->setContentsMargins(0, tema::espaco::xs, 0, tema::espaco::xs);
    _caixa->setSpacing(tema::espaco::p);
    auto* info = new QHBoxLayout;
    info->setSpacing(tema::espaco::m);
    info->addWidget(
        componentes::iconeFixo(u"nuvem"_s, casa ? QColor::fromRgb(tema::fixas::encontrado) : c.contorno, 22),
        0, Qt::AlignTop);
    auto* textos = new QVBoxLayout;
    textos->setSpacing(tema::espaco::xxs);
    QLabel* titulo = componentes::textoSimples(idioma::t(u"Nuvem da casa"_s), 14, c.naSuperficie, true);
    textos->addWidget(titulo);
    QString linha;
    if (!casa) {
        linha = idioma::t(u"Build no servidor da Talvex, com limite de CPU, memória e tempo por tarefa."_s);
    } else {
        linha = idioma::t(u"Conectada"_s) + u" · "_s + casa->endpoint.host();
        if (diagnostico && diagnostico->capacidades)
            linha +=
                u" · "_s + idioma::t(u"Capacidade: %1"_s).arg(diagnostico->capacidades->concurrencyLimit);
    }
    QLabel* sub = componentes::textoSimples(linha, 12, c.naSuperficieVariante);
    sub->setObjectName(u"linha-nuvem-da-casa"_s);
    sub->setTextFormat(Qt::PlainText);
    sub->setWordWrap(true);
    if (casa) sub->setMaximumHeight(sub->fontMetrics().lineSpacing() * 4 + 2);
    textos->addWidget(sub);
    info->addLayout(textos, 1);
    _caixa->addLayout(info, 1);
    // With the spinner in the button's place, a second connection can't be started from here while
    // one runs.
    if (conectando) {
        QWidget* girando = componentes::girador(18, 2);
        girando->setObjectName(u"conectando-nuvem"_s);
        _caixa->addWidget(girando, 0, Qt::AlignLeft | Qt::AlignVCenter);
    } else {
        auto* botao = componentes::botao(casa ? idioma::t(u"Reconectar"_s) : idioma::t(u"Conectar"_s));
        botao->setObjectName(u"conectar-nuvem"_s);
        botao->setCursor(Qt::PointingHandCursor);
        connect(botao, &QPushButton::clicked, this, [conectar = std::move(conectar)] {
            if (conectar) conectar();
        });
        _caixa->addWidget(botao, 0, Qt::AlignLeft | Qt::AlignVCenter);
    }
}

// From 560 px the button stands beside the text; at 559 it goes below. The width is the block's
// own, not the window's. The direction is set only when it differs, since `setDirection`
// invalidates the layout and asks for another pass.
void BlocoNuvemDaCasa::resizeEvent(QResizeEvent* evento) {
    QWidget::resizeEvent(evento);
    const auto direcao = evento->size().width() >= 560 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (_caixa->direction() != direcao) _caixa->setDirection(direcao);
}

// -- The executors of the page.

ExecutoresExternosDaPagina::ExecutoresExternosDaPagina(QWidget* dono, ConversaAberta& aberta,
                                                       CatalogoExecutoresExternos& executores,
                                                       ExecucoesExternas& execucoes, Store& loja)
    : QObject(dono), _dono(dono), _aberta(aberta), _executores(executores), _execucoes(execucoes), _loja(loja),
      _vivo(std::make_shared<bool>(true)) {
    // The default chooser opens a menu under the button and blocks in `exec` until it closes,
    // answering the key of the chosen item, or nothing when dismissed. Being a replaceable
    // function, it can also be answered without a menu on screen.
    escolherNoMenu = [](QWidget* botao,
                        const QList<QPair<QString, QString>>& itens) -> std::optional<QString> {
        QMenu menu(botao);
        menu.setStyleSheet(tema::atual().estiloDeMenu());
        for (const auto& [acao, rotulo] : itens)
            menu.addAction(rotulo)->setData(acao);
        if (QAction* a = menu.exec(botao->mapToGlobal(QPoint(0, botao->height()))))
            return a->data().toString();
        return std::nullopt;
    };
}

// Coroutines that are still waiting hold their own copy of the `_vivo` pointer. The flag they
// share turns false here, and on resuming they stop before touching this object. That is why the
// flag is on the heap; a plain member would be gone with the object.
ExecutoresExternosDaPagina::~ExecutoresExternosDaPagina() {
    *_vivo = false;
}

// Stricter than `_vivo`: the page must also be on screen. Notices and dialogs belong to it, so
// work that finishes after the person has moved on ends without a word.
bool ExecutoresExternosDaPagina::_vale() const {
    return _dono && _dono->isVisible();
}

void ExecutoresExternosDaPagina::_avisar(const QString& texto) {
    if (!_vale() || texto.isEmpty()) return;
    AvisoNoTopo::esconderAvisos();
    AvisoNoTopo::avisarNoTopo(_dono, texto);
}

// The result of `validar` is not read, so a refusal can arrive only as an exception. The callers
// therefore use this inside their `try`, where a bad configuration becomes the same kind of
// message as a failed connection.
ClienteExecutorExterno
ExecutoresExternosDaPagina::_cliente(const ConfiguracaoExecutorExterno& configuracao) const {
    configuracao.validar();
    return _execucoes._cliente(configuracao);
}

// Sums up what `cartao` draws, so comparing two signatures tells whether the card has to be built
// again. `_geracao` stands for the diagnoses and the connecting state, which are in neither list.
// The queue position is added after each run's JSON, so a run moving from third to second changes
// the text.
QString ExecutoresExternosDaPagina::assinatura() const {
    QString s = QString::number(_geracao);
    for (const ConfiguracaoExecutorExterno& c : _executores.itens())
        s += u'|' + QString::fromStdString(json::compacto(c.toJson()));
    const QList<RegistroExecucaoExterna> registros = _execucoes.registros();
    // The same 20 runs that `cartao` lists. The two limits have to change together, or a visible
    // run could change without changing the signature.
    for (qsizetype i = 0; i < std::min<qsizetype>(registros.size(), 20); ++i)
        s += u'|' + QString::fromStdString(json::compacto(registros[i].toJson())) +
             QString::number(registros[i].queuePosition);
    return s;
}

// Builds the whole card from the current state as a new widget without a parent, which the caller
// has to place or free. Its rows don't update themselves, so a changed `assinatura` calls for
// another card.
QWidget* ExecutoresExternosDaPagina::cartao() {
    const tema::Cores& c = tema::atual().cores();
    auto* w = new QWidget;
    w->setObjectName(u"cartao-executores-externos"_s);
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(tema::espaco::g, tema::espaco::m, tema::espaco::g, tema::espaco::m);
    v->setSpacing(tema::espaco::p);
    auto* cabeca = new QHBoxLayout;
    cabeca->setSpacing(tema::espaco::m);
    cabeca->addWidget(componentes::iconeFixo(u"nuvem"_s, c.primaria, 22), 0, Qt::AlignTop);
    auto* textos = new QVBoxLayout;
    textos->setSpacing(tema::espaco::xxs);
    QLabel* titulo = componentes::textoSimples(idioma::t(u"Onde o build roda"_s), 15, c.naSuperficie, true);
    titulo->setWordWrap(true);
    textos->addWidget(titulo);
    QLabel* linha = componentes::textoSimples(
        idioma::t(
            u"Na nuvem da casa ou num executor seu, por HTTPS; custo e capacidade passam a ser do serviço "
            u"escolhido."_s),
        12, c.naSuperficieVariante);
    linha->setWordWrap(true);
    textos->addWidget(linha);
    cabeca->addLayout(textos, 1);
    QToolButton* adicionar = componentes::botaoDeIcone(u"adicionar"_s, idioma::t(u"Adicionar executor"_s));
    adicionar->setObjectName(u"adicionar-executor"_s);
    connect(adicionar, &QToolButton::clicked, this,
            [this] { assincrono::soltar(editar(std::nullopt), u"[executores] "_s); });
    cabeca->addWidget(adicionar, 0, Qt::AlignTop);
    v->addLayout(cabeca);
    {
        // The home cloud is a catalogue entry with a reserved id. While it is missing, `casa` is
        // empty and the block offers to connect.
        const std::optional<ConfiguracaoExecutorExterno> casa =
            _executores.porId(CatalogoExecutoresExternos::kIdNuvemDaCasa);
        // `contains` tells "not tested yet" from a tested result; `value` alone would answer a
        // default diagnosis for both.
        const std::optional<DiagnosticoExecutorExterno> diagnostico =
            casa && _diagnosticos.contains(casa->id) ? std::optional(_diagnosticos.value(casa->id))
                                                     : std::nullopt;
        v->addWidget(new BlocoNuvemDaCasa(casa, diagnostico, _conectandoNuvem, [this] {
            assincrono::soltar(conectarNuvemDaCasa(), u"[executores] "_s);
        }));
        v->addWidget(componentes::divisor());
    }

    const QList<ConfiguracaoExecutorExterno> itens = _executores.itens();
    if (itens.isEmpty()) {
        QLabel* vazio = componentes::textoSimples(idioma::t(u"Nenhum executor externo configurado."_s), 13,
                                                  c.naSuperficieVariante);
        vazio->setObjectName(u"sem-executores"_s);
        vazio->setWordWrap(true);
        v->addWidget(vazio);
    }
    for (qsizetype i = 0; i < itens.size(); ++i) {
        if (i > 0) v->addWidget(componentes::divisor());
        v->addWidget(_linhaDoExecutor(itens[i]));
    }
    const QList<RegistroExecucaoExterna> registros = _execucoes.registros();
    // Without runs the heading is left out as well. At most 20 rows are built, in the order
    // `registros` gives them.
    if (!registros.isEmpty()) {
        v->addSpacing(tema::espaco::p);
        QLabel* historico = componentes::textoSimples(idioma::t(u"Histórico de execuções externas"_s), 14,
                                                      c.naSuperficie, true);
        historico->setWordWrap(true);
        v->addWidget(historico);
        for (qsizetype i = 0; i < std::min<qsizetype>(registros.size(), 20); ++i)
            v->addWidget(_linhaDaExecucao(registros[i]));
    }
    return w;
}

QWidget* ExecutoresExternosDaPagina::_linhaDoExecutor(const ConfiguracaoExecutorExterno& configuracao) {
    const tema::Cores& c = tema::atual().cores();
    const QColor verde = QColor::fromRgb(tema::fixas::encontrado);
    const std::optional<DiagnosticoExecutorExterno> diagnostico =
        _diagnosticos.contains(configuracao.id) ? std::optional(_diagnosticos.value(configuracao.id))
                                                : std::nullopt;
    // Three cases follow: no diagnosis shows a neutral icon and no badge, one with capacities a
    // green icon and "Disponível", one without them a neutral icon and "Indisponível" in the error
    // colour.
    const bool disponivel = diagnostico && diagnostico->capacidades.has_value();
    auto* w = new QWidget;
    w->setObjectName(u"executor-"_s + configuracao.id);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, tema::espaco::xs, 0, tema::espaco::xs);
    h->setSpacing(tema::espaco::m);
    h->addWidget(componentes::iconeFixo(u"servidor"_s, disponivel ? verde : c.secundaria, 22), 0,
                 Qt::AlignTop);
    auto* textos = new QVBoxLayout;
    textos->setSpacing(tema::espaco::xxs);
    auto* linhaDoTitulo = new QHBoxLayout;
    linhaDoTitulo->setSpacing(tema::espaco::p);
    QLabel* nome = componentes::textoSimples(configuracao.name, 14, c.naSuperficie, true);
    nome->setObjectName(u"nome-do-executor"_s);
    // The name is typed by the person. `QLabel` guesses the format by default, so without this a
    // name holding tags could be drawn as markup.
    nome->setTextFormat(Qt::PlainText);
    linhaDoTitulo->addWidget(nome, 0);
    if (diagnostico) {
        QLabel* selo =
            componentes::textoSimples(disponivel ? idioma::t(u"Disponível"_s) : idioma::t(u"Indisponível"_s),
                                      11, disponivel ? verde : c.erro, true);
        selo->setObjectName(u"selo-do-executor"_s);
        linhaDoTitulo->addWidget(selo, 0);
    }
    linhaDoTitulo->addStretch(1);
    textos->addLayout(linhaDoTitulo);
    QLabel* sub =
        componentes::textoSimples(subtituloDoExecutor(configuracao, diagnostico), 12, c.naSuperficieVariante);
    sub->setObjectName(u"subtitulo-do-executor"_s);
    sub->setTextFormat(Qt::PlainText);
    sub->setWordWrap(true);
    sub->setMaximumHeight(sub->fontMetrics().lineSpacing() * 2 + 2);
    textos->addWidget(sub);
    h->addLayout(textos, 1);
    QToolButton* opcoes = componentes::botaoDeIcone(u"pontos"_s, idioma::t(u"Opções"_s));
    opcoes->setObjectName(u"opcoes-do-executor"_s);
    // The configuration is copied into the closure, since the reference need not last until a
    // click. The menu thus acts on the executor as it was when the row was drawn.
    connect(opcoes, &QToolButton::clicked, this, [this, opcoes, configuracao] {
        // The first text of each pair is the key `agir` compares, the second the translated label;
        // a key changed only here would make its entry do nothing.
        const QList<QPair<QString, QString>> itens{{u"run"_s, idioma::t(u"Nova execução"_s)},
                                                   {u"test"_s, idioma::t(u"Testar conexão"_s)},
                                                   {u"edit"_s, idioma::t(u"Editar"_s)},
                                                   {u"remove"_s, idioma::t(u"Excluir"_s)}};
        const std::optional<QString> acao = escolherNoMenu ? escolherNoMenu(opcoes, itens) : std::nullopt;
        if (acao) assincrono::soltar(agir(configuracao, *acao), u"[executores] "_s);
    });
    h->addWidget(opcoes, 0, Qt::AlignTop);
    return w;
}

QWidget* ExecutoresExternosDaPagina::_linhaDaExecucao(const RegistroExecucaoExterna& registro) {
    const tema::Cores& c = tema::atual().cores();
    // A run can outlast its executor in the catalogue. The row then falls back to the executor's
    // id and has no buttons, since refreshing and cancelling both need a configuration.
    const std::optional<ConfiguracaoExecutorExterno> configuracao =
        _executores.porId(registro.executorId);
    QColor cor = c.terciaria;
    if (registro.state == EstadoExecucaoExterna::concluida)
        cor = QColor::fromRgb(tema::fixas::encontrado);
    else if (registro.state == EstadoExecucaoExterna::falhou)
        cor = c.erro;
    else if (registro.state == EstadoExecucaoExterna::cancelada)
        cor = c.contorno;
    auto* w = new QWidget;
    w->setObjectName(u"execucao-externa"_s);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, tema::espaco::xxs, 0, tema::espaco::xxs);
    h->setSpacing(tema::espaco::m);
    h->addWidget(componentes::iconeFixo(u"tabela"_s, cor, 20), 0, Qt::AlignTop);
    auto* textos = new QVBoxLayout;
    textos->setSpacing(0);
    QLabel* titulo = componentes::textoSimples(
        registro.request.platform + u" · "_s + registro.request.revision, 13, c.naSuperficie, true);
    titulo->setObjectName(u"titulo-da-execucao"_s);
    titulo->setTextFormat(Qt::PlainText);
    titulo->setMinimumWidth(0);
    // With `Ignored` and no minimum width, a long revision is cut at the row's edge instead of
    // widening the whole card.
    titulo->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    textos->addWidget(titulo);
    QLabel* sub = componentes::textoSimples(
        subtituloDaExecucao(registro, configuracao ? configuracao->name : registro.executorId), 12,
        c.naSuperficieVariante);
    sub->setObjectName(u"subtitulo-da-execucao"_s);
    sub->setTextFormat(Qt::PlainText);
    sub->setWordWrap(true);
    sub->setMaximumHeight(sub->fontMetrics().lineSpacing() * 2 + 2);
    textos->addWidget(sub);
    h->addLayout(textos, 1);
    if (configuracao) {
        QToolButton* atualizar = componentes::botaoDeIcone(u"atualizar"_s, idioma::t(u"Atualizar"_s));
        atualizar->setObjectName(u"atualizar-execucao"_s);
        const QString id = registro.localId;
        const ConfiguracaoExecutorExterno cfg = *configuracao;
        // The coroutine is a lambda without captures that gets all it needs as arguments.
        // Arguments are copied into the coroutine's frame, whereas captures would be lost with the
        // temporary lambda at the first wait.
        connect(atualizar, &QToolButton::clicked, this, [this, id, cfg] {
            assincrono::soltar(
                [](ExecutoresExternosDaPagina* eu, std::shared_ptr<bool> vivo, QString id,
                   ConfiguracaoExecutorExterno cfg) -> QCoro::Task<> {
                    QString falha;
                    try {
                        co_await eu->_execucoes.atualizar(id, cfg);
                    } catch (...) {
                        falha = textoDaFalha(std::current_exception());
                    }
                    // The page may have closed during the request, so `eu` is touched again only
                    // once the flag says it still exists.
                    if (*vivo && !falha.isEmpty()) eu->_avisar(falha);
                }(this, _vivo, id, cfg),
                u"[executores] "_s);
        });
        h->addWidget(atualizar, 0, Qt::AlignTop);
        if (!executor_externo::estadoFinal(registro.state)) {
            QToolButton* parar = componentes::botaoDeIcone(u"parar"_s, idioma::t(u"Cancelar"_s));
            parar->setObjectName(u"cancelar-execucao"_s);
            // The closure holds the runs' service and not this object, so no `_vivo` check is
            // needed after the wait.
            connect(parar, &QToolButton::clicked, this, [execucoes = &_execucoes, id, cfg] {
                // A refused cancel leaves the run as it was; the next refresh shows its state.
                assincrono::soltar(
                    [](ExecucoesExternas* execucoes, QString id, ConfiguracaoExecutorExterno cfg) -> QCoro::Task<> {
                        try {
                            co_await execucoes->cancelar(id, cfg);
                        } catch (...) {
                        }
                    }(execucoes, id, cfg),
                    u"[executores] "_s);
            });
            h->addWidget(parar, 0, Qt::AlignTop);
        }
    }
    return w;
}

// Waits for the coroutine behind a menu key; an unknown key does nothing. The arguments are values
// because the work goes on after the click that passed them has returned.
QCoro::Task<> ExecutoresExternosDaPagina::agir(ConfiguracaoExecutorExterno configuracao, QString acao) {
    if (acao == u"run")
        co_await novaExecucao(std::move(configuracao));
    else if (acao == u"test")
        co_await testar(std::move(configuracao));
    else if (acao == u"edit")
        co_await editar(std::move(configuracao));
    else if (acao == u"remove")
        co_await remover(std::move(configuracao));
}

// Diagnoses one executor and tells the person the result. Whether the client throws or returns a
// diagnosis without capacities, the outcome is stored and the row shows "Indisponível".
QCoro::Task<> ExecutoresExternosDaPagina::testar(ConfiguracaoExecutorExterno configuracao) {
    const std::shared_ptr<bool> vivo = _vivo;
    DiagnosticoExecutorExterno d;
    try {
        const ClienteExecutorExterno cliente = _cliente(configuracao);
        d = co_await cliente.diagnosticar();
    } catch (...) {
        d.erro = textoDaFalha(std::current_exception());
    }
    if (!*vivo) co_return;
    _diagnosticos.insert(configuracao.id, d);
    ++_geracao;
    Q_EMIT mudou();
    if (d.capacidades)
        _avisar(idioma::t(u"Conectado · %1 · Concorrência: %2"_s)
                    .arg(d.capacidades->platforms.join(u", "_s))
                    .arg(d.capacidades->concurrencyLimit));
    else
        _avisar(idioma::t(d.erro));
}

// Adds an executor without `existente`, or changes that one. The dialog comes first, then
// validation, the token, and the catalogue last; a failure at one step skips the ones after it and
// ends as a notice.
QCoro::Task<> ExecutoresExternosDaPagina::editar(std::optional<ConfiguracaoExecutorExterno> existente) {
    const std::shared_ptr<bool> vivo = _vivo;
    // Taken before the first wait and used instead of the members, so a save under way does not
    // reach through this object if it is gone by then.
    CatalogoExecutoresExternos& executores = _executores;
    Store& loja = _loja;
    QPointer<DialogoExecutorExterno> dialogo =
        new DialogoExecutorExterno(existente, _dono ? _dono->window() : nullptr);
    const bool salvo = co_await aberto(QPointer<QDialog>(dialogo.data()));
    const std::optional<DadosDoExecutor> dados =
        salvo && dialogo ? std::optional(dialogo->dados()) : std::nullopt;
    if (dialogo) dialogo->deleteLater();
    if (!*vivo || !dados || !_vale()) co_return;
    QString falha;
    try {
        ConfiguracaoExecutorExterno c;
        // An edit keeps its id, because diagnoses, runs and the vault key are tied to it; a
        // renamed executor therefore still has the old name's slug in its id.
        c.id = existente ? existente->id : executores_externos::idNovo(dados->nome, relogio::agoraMs());
        // A stored reference is used again, so a new token is written under the same key as the
        // old one. Otherwise the key comes from the id, as in
        // "executor_external.meu-servidor.1700000000000".
        const QString chave = existente && !existente->vaultReference.isEmpty() ? existente->vaultReference
                                                                                : u"executor_"_s + c.id;
        const bool comToken = !dados->token.trimmed().isEmpty();
        // Three outcomes: a typed token points to its key, a blank field on an edit keeps the
        // reference already there, and a blank field on a new executor leaves the reference empty.
        // Spaces alone count as blank.
        c.vaultReference = comToken ? chave : (existente ? existente->vaultReference : QString());
        c.name = dados->nome;
        c.endpoint = QUrl(dados->endpoint);
        c.networkAllowed = dados->rede;
        // Nothing is written for a configuration the catalogue would refuse.
        c.validar();
        // The token goes in before the entry that refers to it. If writing it fails the entry is
        // not saved, so a new executor can't point to a key that was never written.
        if (comToken) co_await loja.writeKey(chave, dados->token.trimmed());
        co_await executores.salvar(c);
    } catch (...) {
        falha = textoDaFalha(std::current_exception());
    }
    if (*vivo && !falha.isEmpty()) _avisar(falha);
}

// Asks, then deletes the token and after it the entry. In this order a failed deletion leaves the
// executor listed with its reference, so removing it can be tried again; the other way round a
// token could stay with nothing pointing to it.
QCoro::Task<> ExecutoresExternosDaPagina::remover(ConfiguracaoExecutorExterno configuracao) {
    const std::shared_ptr<bool> vivo = _vivo;
    CatalogoExecutoresExternos& executores = _executores;
    Store& loja = _loja;
    const bool sim = co_await confirmar(_dono, idioma::t(u"Remover executor?"_s),
                                        idioma::t(u"Isto remove somente a conexão deste aparelho."_s),
                                        idioma::t(u"Remover"_s), true);
    if (!*vivo || !sim) co_return;
    QString falha;
    try {
        if (!configuracao.vaultReference.isEmpty())
            co_await loja.deleteKey(configuracao.vaultReference);
        co_await executores.remover(configuracao.id);
    } catch (...) {
        falha = textoDaFalha(std::current_exception());
    }
    if (*vivo && !falha.isEmpty()) _avisar(falha);
}

// Takes a run from the menu to its start: an open project conversation, the executor's capacities,
// the form, an estimate, a confirmation and only then `submeter`. Leaving at an earlier step
// submits nothing.
QCoro::Task<> ExecutoresExternosDaPagina::novaExecucao(ConfiguracaoExecutorExterno configuracao) {
    const std::shared_ptr<bool> vivo = _vivo;
    const std::optional<Conversation>& aberta = _aberta.atual();
    if (!aberta || !aberta->codigo || aberta->projeto.trimmed().isEmpty()) {
        _avisar(idioma::t(u"Abra uma conversa Code vinculada a um projeto para executar."_s));
        co_return;
    }
    // Copied before the first wait, since `aberta` refers to whatever conversation is open and the
    // person may switch meanwhile.
    const QString conversaId = aberta->id;
    CapacidadesExecutorExterno capacidades;
    QString falha;
    try {
        const ClienteExecutorExterno cliente = _cliente(configuracao);
        // Asked anew rather than read from `_diagnosticos`, so the form offers the platforms
        // reported now, and an unreachable executor is announced before the form is filled in.
        capacidades = co_await cliente.capacidades();
    } catch (...) {
        falha = textoDaFalha(std::current_exception());
    }
    if (!*vivo || !_vale()) co_return;
    if (!falha.isEmpty()) {
        _avisar(falha);
        co_return;
    }
    QPointer<DialogoNovaExecucaoExterna> dialogo =
        new DialogoNovaExecucaoExterna(configuracao, capacidades, conversaId, _dono->window());
    const bool aceito = co_await aberto(QPointer<QDialog>(dialogo.data()));
    const std::optional<PedidoExecucaoExterna> pedido = aceito && dialogo ? dialogo->pedido() : std::nullopt;
    if (dialogo) dialogo->deleteLater();
    if (!*vivo || !pedido || !_vale()) co_return;
    try {
        // The estimate is for exactly this request, so it is asked after the form and before the
        // confirmation. The same `*pedido` is later submitted.
        const PreparacaoExecucaoExterna preparo =
            co_await _execucoes.preparar(configuracao, *pedido);
        if (!*vivo || !_vale()) co_return;
        // The test is whether an estimate exists, not how much it is: an estimate of 0 is shown as
        // an amount, and only a missing one gives the other text.
        const QString estimativa = preparo.estimatedCostCents
                                       ? textoDoValor(*preparo.estimatedCostCents)
                                       : idioma::t(u"Custo não informado pelo executor"_s);
        const QString texto = configuracao.name + u" · "_s + pedido->platform + u'\n' + pedido->command +
                              u"\n\n"_s + idioma::t(u"Estimativa: %1"_s).arg(estimativa);
        const bool executar = co_await confirmar(_dono, idioma::t(u"Confirmar execução externa?"_s), texto,
                                                 idioma::t(u"Executar"_s), false);
        // After the yes only this object has to exist: a page hidden meanwhile no longer stops the
        // run.
        if (!*vivo || !executar) co_return;
        co_await _execucoes.submeter(configuracao, *pedido);
    } catch (...) {
        falha = textoDaFalha(std::current_exception());
    }
    if (*vivo && !falha.isEmpty()) _avisar(falha);
}

// Runs the supplied `conectarNuvem` one call at a time: a second call during the wait returns at
// once, as does a call with no function set. On success the home cloud's entry is tested, which
// fills in its capacity.
QCoro::Task<> ExecutoresExternosDaPagina::conectarNuvemDaCasa() {
    if (_conectandoNuvem || !conectarNuvem) co_return;
    const std::shared_ptr<bool> vivo = _vivo;
    // Set before `mudou`, so a card built in answer to it already shows the spinner.
    _conectandoNuvem = true;
    ++_geracao;
    Q_EMIT mudou();
    SessaoDaConta::ConexaoDaNuvem r;
    try {
        r = co_await conectarNuvem();
    } catch (...) {
        r = {textoDaFalha(std::current_exception()), false};
    }
    if (!*vivo) co_return;
    // Cleared before the visibility check; a page hidden during the connection would otherwise
    // keep its spinner and refuse another attempt when it comes back.
    _conectandoNuvem = false;
    ++_geracao;
    if (!_vale()) co_return;
    Q_EMIT mudou();
    if (!r.ok) {
        _avisar(idioma::t(r.motivo));
        co_return;
    }
    if (const auto casa =
            _executores.porId(CatalogoExecutoresExternos::kIdNuvemDaCasa))
        co_await testar(*casa);
}

// Diagnoses the executors one after another and announces each result as it arrives, so early
// answers can show while a slow one is awaited. Unlike `testar` it shows no notice; the badges
// carry the outcome.
QCoro::Task<> ExecutoresExternosDaPagina::sondarExecutores() {
    const std::shared_ptr<bool> vivo = _vivo;
    for (const ConfiguracaoExecutorExterno& c : _executores.itens()) {
        DiagnosticoExecutorExterno d;
        // Inside the loop, so an executor that fails is recorded as such and the next is still
        // asked.
        try {
            const ClienteExecutorExterno cliente = _cliente(c);
            d = co_await cliente.diagnosticar();
        } catch (...) {
            d.erro = textoDaFalha(std::current_exception());
        }
        if (!*vivo) co_return;
        _diagnosticos.insert(c.id, d);
        ++_geracao;
        // A hidden page gets no signal, but the diagnosis is stored and `_geracao` raised, so the
        // next `assinatura` still differs.
        if (_vale()) Q_EMIT mudou();
    }
}

// Nothing of this object is used after the wait, so there is no `_vivo` check. An exception is not
// caught here and goes on to the caller.
QCoro::Task<> ExecutoresExternosDaPagina::atualizarExecucoes() {
    co_await _execucoes.reconciliar(_executores);
}
