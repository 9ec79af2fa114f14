/*
 * Shows and edits one account's customer-service data in a page that is rebuilt as a whole from
 * its state. `carregar` fills the client's snapshot and the page's own agents, report, recipients
 * and templates; `_redesenhar` then throws the old body away and `_corpo` builds a new one from
 * those members. Edits go to the server through the client, which is then reloaded, so the screen
 * shows what the server holds and not what was typed. `_ocupada` lets one operation run at a time
 * and disables the controls meanwhile. Because work is done in coroutines that can outlive the
 * page or the signed-in account, they hold a weak copy of `_vivo` and ask `_atual()` again after
 * waiting.
 */
#include "ui/mensagens/atendimento_page.h"

#include "core/base/assincrono.h"
#include "core/nucleo/cerca.h"
#include "core/nucleo/leitura_limitada.h"
#include "core/rede/transport_erro.h"
#include "core/texto/atendimento_textos.h"
#include "core/texto/idioma.h"
#include "mensagens/atendente/atendimento_cliente.h"
#include "mensagens/conversa/conversa_mensagens.h"
#include "mensagens/mensagens_api.h"
#include "mensagens/modelo_mensagens.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/controles.h"
#include "ui/base/esvaziar.h"
#include "ui/base/largura.h"
#include "ui/base/rotulo_limitado.h"
#include "ui/base/tema.h"
#include "ui/mensagens/atendimento_editor.h"
#include "ui/mensagens/atendimento_vistas.h"
#include "ui/mensagens/aviso_mensagens.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// A missing field and a JSON null both give an empty string, so callers can join the result into
// labels and object names without testing it first.
QString textoDe(const Json& objeto, const char* chave) {
    const Json* v = json::campo(objeto, chave);
    return v && !v->is_null() ? json::formaDeTexto(*v) : QString();
}

// A scrolling column, centred and at most 860 wide.
QScrollArea* rolavel(QVBoxLayout*& coluna, const QString& nome) {
    // `coluna` is an output: the caller passes a null pointer and gets back the layout inside the
    // scroll area, to which it adds its widgets.
    QScrollArea* r = componentes::paginaRolavel(coluna, 860);
    r->setObjectName(nome);
    coluna->setSpacing(8);
    return r;
}

// The catalogue request's body, made off the interface thread: about 7 MB of text for the
// largest file.
Json corpoDoAnexo(const QString& caminho, qint64 teto) {
    // This runs on a worker thread, so it takes plain values and touches no widget or page member.
    // A file above `teto` leaves by exception (`LeituraExcedida`), which `cadastrarAnexo` turns
    // into the size notice.
    const QByteArray bytes = nucleo::lerArquivoEscolhido(caminho, teto);
    const QString nome = QFileInfo(caminho).fileName();
    // The type is judged from the file name alone, and a name that gives none is sent as generic
    // binary, so the field is never empty.
    const QString mime = conversa_mensagens::mimeDoNome(nome);
    return Json{{"nome", json::js(nome)},
                {"tipo", json::js(mime.isEmpty() ? QStringLiteral("application/octet-stream") : mime)},
                {"dados", bytes.toBase64().toStdString()},
                {"uso", "resposta_pronta"}};
}

} // namespace

// The order here matters: `_lugar` and the client must exist before the first `_redesenhar`, which
// adds the body to the one and asks the other whether it is current. That first drawing has no
// loaded data yet, so the page appears at once and `carregar` fills it in afterwards.
AtendimentoPage::AtendimentoPage(ContaMensageiro conta, ServicosDoAtendimento servicos, QWidget* pai)
    : QWidget(pai), _conta(std::move(conta)), _s(std::move(servicos)), _idioma(Idioma::codigo()) {
    setObjectName(u"atendimento-page"_s);
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    QToolButton* voltar = componentes::botaoDeIcone(u"voltar"_s, idioma::t(u"Voltar"_s));
    voltar->setObjectName(u"atendimento-voltar"_s);
    connect(voltar, &QToolButton::clicked, this, [this] { Q_EMIT fechar(); });
    _atualizar = componentes::botaoDeIcone(u"atualizar"_s, _t(u"Atualizar"_s));
    _atualizar->setObjectName(u"atendimento-atualizar"_s);
    connect(_atualizar, &QToolButton::clicked, this,
            [this] { assincrono::soltar(carregar(), u"[atendimento] carregar: "_s); });
    raiz->addWidget(componentes::barraDePagina(voltar, titulo(), {_atualizar}, &_rotuloDoTitulo));
    _lugar = new QVBoxLayout;
    _lugar->setContentsMargins(0, 0, 0, 0);
    raiz->addLayout(_lugar, 1);
    QPointer<AtendimentoPage> eu(this);
    connect(cliente(), &AtendimentoCliente::mudou, this, [eu] {
        if (eu) eu->_redesenhar();
    });
    _redesenhar();
    assincrono::soltar(carregar(), u"[atendimento] carregar: "_s);
}

// The token goes first: a coroutine that resumes from here on finds its weak copy expired and
// leaves the members alone. A `QPointer` to the page is cleared only later, in the `QObject`
// destructor, which is why the coroutines do not rely on it alone. The disconnect comes before
// `dispose` so that a signal sent during it cannot redraw a page that is being destroyed.
AtendimentoPage::~AtendimentoPage() {
    _vivo.reset();
    if (_cliente) {
        QObject::disconnect(_cliente, nullptr, this, nullptr);
        _cliente->dispose();
    }
}

// The client is created at first use, with the page as its parent, and then kept for the page's
// whole life. It is not replaced when the account changes; it merely stops being current, and the
// page then says so.
AtendimentoCliente* AtendimentoPage::cliente() {
    if (!_cliente) _cliente = new AtendimentoCliente(_conta.id, this);
    return _cliente;
}

// The language is the code read when the page was built, so the texts of one open page stay in one
// language through its redraws.
QString AtendimentoPage::_t(const QString& portugues) const {
    return atendimento_textos::textoAtendimento(portugues, _idioma);
}

// Reads `_cliente` directly instead of calling `cliente()`, so that asking the question never
// creates a client. True also guarantees a non-null `_cliente`, on which `_corpo` and the methods
// it calls depend.
bool AtendimentoPage::_atual() const {
    return _cliente && _cliente->atual();
}

void AtendimentoPage::_avisar(const QString& texto) {
    visual_mensagens::avisarMensagens(this, texto);
}

// Rethrows the stored exception only to learn its status. Status 404 means the service is not
// active for this inbox; a null pointer, another exception type or an error without a status gives
// the general text; any other status, such as 503, is left to the client's own wording.
QString AtendimentoPage::textoDaCargaDoAtendimento(std::exception_ptr erro, const QString& idioma) {
    std::optional<int> status;
    try {
        if (erro) std::rethrow_exception(erro);
    } catch (const LlmException& e) {
        status = e.status;
    } catch (...) {
    }
    if (status == 404)
        return atendimento_textos::textoAtendimento(
            u"O Zurorovavov Eve ainda não está ativo para esta caixa."_s, idioma);
    if (!status)
        return atendimento_textos::textoAtendimento(u"Não foi possível carregar o atendimento."_s, idioma);
    return AtendimentoCliente::textoDoErro(erro, idioma);
}

// Falls back step by step: the account's own origin, then the channel's name, then the base title
// alone. After an account change it returns just the base title, so the old account's name does
// not stay above the notice.
QString AtendimentoPage::titulo() const {
    const QString base = _t(u"Zurorovavov Eve"_s);
    if (!_atual()) return base;
    QString nome = _conta.origem(QString());
    if (nome.isEmpty())
        nome = _conta.canal() == u"site" ? idioma::t(u"Chat do site"_s)
                                         : Mensageiros::de(_conta.canal())->nome();
    return nome.isEmpty() ? base : base + u" · "_s + nome;
}

// The order is a contract with `_corpo`, which takes these titles by position: 0 to 5 are there
// for everyone, and position 6 exists only for an administrator of a WhatsApp account. A new tab
// has to be put in the same place in both methods.
QStringList AtendimentoPage::abas() const {
    QStringList r{_t(u"Respostas prontas"_s),  _t(u"Macros"_s),     _t(u"Etiquetas"_s),
                  _t(u"Distribuição e SLA"_s), _t(u"Relatórios"_s), _t(u"Central de ajuda"_s)};
    if (administrador() && _conta.canal() == u"whatsapp") r << _t(u"Campanhas"_s);
    return r;
}

// The flag must change before the redraw, because the controls read it while they are being built.
// This also means that each call replaces the whole body, so no pointer to a widget in it may be
// kept across the call.
void AtendimentoPage::_definirOcupada(bool sim) {
    _ocupada = sim;
    _redesenhar();
}

// Loads in two grades. The client's own data is required, and its failure replaces the page with
// an error; agents, report and campaign data are optional, and a failure there only names the part
// in a banner. A call made while another operation runs, or after the account changed, does
// nothing.
QCoro::Task<> AtendimentoPage::carregar() {
    if (_ocupada || !_atual()) co_return;
    AtendimentoCliente* cli = cliente();
    // The weak copy lives in the coroutine's frame, not in the page, so it can still be asked
    // after the page is gone.
    std::weak_ptr<bool> vivo = _vivo;
    _erroDaCarga.reset();
    _faltaram.clear();
    _definirOcupada(true);
    const auto ativa = [&] { return !vivo.expired() && _atual(); };
    try {
        co_await cli->carregar();
    } catch (...) {
        if (vivo.expired()) co_return;
        // An error that arrives after an account change is dropped, since the redraw below shows
        // the notice about the account instead. The text has to be stored before
        // `_definirOcupada(false)`, whose redraw is what displays it.
        if (_atual()) _erroDaCarga = textoDaCargaDoAtendimento(std::current_exception(), _idioma);
        _definirOcupada(false);
        co_return;
    }
    if (vivo.expired()) co_return;
    QStringList faltas;
    // An optional part that fails only adds its name to the banner.
    const auto parar = [&] { _definirOcupada(false); };
    if (!ativa()) {
        parar();
        co_return;
    }
    // One captured session serves both the request for agents and the one for templates, so the
    // two cannot go out under different sessions if the login changes while the method waits.
    const SessaoDeMensagens sessao = MensagensApi::capturarSessao();
    try {
        const Json r = co_await MensagensApi::pedir(
            sessao, u"GET"_s, u"/conta/"_s + MensagensApi::segmento(_conta.id) + u"/pessoas"_s);
        if (!ativa()) {
            parar();
            co_return;
        }
        _pessoas = atendimento_modelos::mapas(r.value("pessoas", Json()));
    } catch (...) {
        if (vivo.expired()) co_return;
        faltas << u"Agentes"_s;
        // Emptied on failure so that the editor is not offered agents from an earlier load while
        // the banner says they are missing.
        _pessoas.clear();
    }
    if (!ativa()) {
        parar();
        co_return;
    }
    try {
        Json r = co_await cli->pedir(u"GET"_s, u"/relatorio"_s);
        if (!ativa()) {
            parar();
            co_return;
        }
        _relatorio = std::move(r);
    } catch (...) {
        if (vivo.expired()) co_return;
        faltas << u"Relatórios"_s;
        _relatorio.reset();
    }
    if (!ativa()) {
        parar();
        co_return;
    }
    // The same condition as in `abas()`: without the campaigns tab there is nothing to show these
    // data in, so neither request is made.
    if (_conta.canal() == u"whatsapp" && administrador()) {
        try {
            const Json r = co_await cli->pedir(u"GET"_s, u"/destinatarios"_s);
            if (!ativa()) {
                parar();
                co_return;
            }
            _destinatarios = atendimento_modelos::mapas(r.value("destinatarios", Json()));
        } catch (...) {
            if (vivo.expired()) co_return;
            faltas << u"Campanhas"_s;
            _destinatarios.clear();
        }
        if (!ativa()) {
            parar();
            co_return;
        }
        // If the template request fails, this list stays empty and the code below still runs: the
        // old templates are cleared, `_modelo` becomes empty and the create button is disabled.
        // The page therefore never offers templates from an earlier load as if they were current.
        std::vector<ModeloDeMensagem> todos;
        try {
            todos = co_await Mensageiros::de(u"whatsapp"_s)->modelosTodos(sessao, _conta);
        } catch (...) {
            if (vivo.expired()) co_return;
            faltas << u"Campanhas"_s;
        }
        if (!ativa()) {
            parar();
            co_return;
        }
        // Only templates a campaign can send as they stand: approved, no numbered variable and
        // no header text.
        _modelos.clear();
        for (const ModeloDeMensagem& m : todos)
            if (m.aprovado() && modelo_mensagens::variaveisDoModelo(m.texto()).isEmpty() &&
                m.cabecalho().isEmpty())
                _modelos.push_back(m);
        // Every full load goes back to the first usable template, whatever was chosen before. With
        // none left the choice is empty, and `criarCampanha` returns at once.
        _modelo = _modelos.empty() ? std::nullopt : std::optional<ModeloDeMensagem>(_modelos.front());
    }
    // Recipients and templates add the same name, so when both fail `faltas` holds "Campanhas"
    // twice and the banner still names it once. The names are kept in Portuguese and translated
    // only when drawn.
    for (const QString& f : faltas)
        if (!_faltaram.contains(f)) _faltaram << f;
    _definirOcupada(false);
}

// The arguments are taken by value because the coroutine suspends while the editor is open, and
// references to a caller's data could dangle by then. `tipo` is also the server path: "macros" is
// saved with POST to `/macros`, while "config" is the exception and goes with PUT to `/config`. An
// empty `registro` opens the editor for a new record.
QCoro::Task<> AtendimentoPage::editar(QString tipo, std::optional<Json> registro) {
    if (!administrador() || _ocupada || !_atual()) co_return;
    // The editor works on this copy, so a reload in the background does not change the lists under
    // it. Without a snapshot nothing has been loaded, and there is nothing to edit against.
    const std::optional<RetratoAtendimento> retrato = cliente()->retrato();
    if (!retrato) co_return;
    std::weak_ptr<bool> vivo = _vivo;
    QPointer<AtendimentoPage> eu(this);
    // The editor stays open until the server took the record: a refusal keeps what the person
    // typed, with the reason as a notice.
    const auto guardar = [eu, vivo, tipo](Json dados) -> QCoro::Task<bool> {
        // The conditions are tested again because the editor may have been open for a long time.
        // The busy test also refuses a second save while the first is still waiting.
        if (vivo.expired() || !eu || !eu->_atual() || eu->_ocupada) co_return false;
        AtendimentoCliente* cli = eu->cliente();
        const bool config = tipo == u"config";
        if (config) dados["idioma"] = json::js(eu->_idioma);
        eu->_definirOcupada(true);
        bool aceito = false;
        try {
            co_await cli->pedir(config ? u"PUT"_s : u"POST"_s, config ? u"/config"_s : u"/"_s + tipo, dados);
            // Set before the reload on purpose: from here on the record is stored. If the reload
            // then throws, the person sees that error as a notice but the result is still true, so
            // the same record is not offered for saving a second time.
            aceito = true;
            if (vivo.expired()) co_return true;
            co_await cli->carregar();
            if (vivo.expired()) co_return true;
            eu->_avisar(eu->_t(u"Salvo."_s));
        } catch (...) {
            if (vivo.expired()) co_return aceito;
            eu->_avisar(AtendimentoCliente::textoDoErro(std::current_exception(), eu->_idioma));
        }
        eu->_definirOcupada(false);
        co_return aceito;
    };
    co_await EditorAtendimento::abrir(this, tipo, _idioma, *retrato, registro, _pessoas, cliente(), guardar);
}

// The common frame for small changes: lock the page, run the request, reload the client, unlock.
// `acao` is held by value because a lambda's coroutine reads its captures from the closure, which
// therefore has to live until the await ends. A refusal becomes a notice, and the page keeps
// showing the last loaded data.
QCoro::Task<> AtendimentoPage::_configurar(std::function<QCoro::Task<>()> acao) {
    if (!administrador() || _ocupada || !_atual()) co_return;
    std::weak_ptr<bool> vivo = _vivo;
    _definirOcupada(true);
    try {
        co_await acao();
        // No reload after an account change. The unlocking at the end still runs and redraws the
        // page with the account notice.
        if (!vivo.expired() && _atual()) co_await cliente()->carregar();
    } catch (...) {
        if (vivo.expired()) co_return;
        _avisar(AtendimentoCliente::textoDoErro(std::current_exception(), _idioma));
    }
    if (vivo.expired()) co_return;
    _definirOcupada(false);
}

QCoro::Task<> AtendimentoPage::vincularEmpresa(QString equipe) {
    // The closure holds a guarded pointer rather than the page: if the client has been destroyed
    // by the time the action starts, it ends without sending anything.
    QPointer<AtendimentoCliente> cli = cliente();
    co_await _configurar([cli, equipe]() -> QCoro::Task<> {
        if (!cli) co_return;
        co_await cli->pedir(u"PUT"_s, u"/empresa"_s, Json{{"equipe", json::js(equipe)}});
    });
}

QCoro::Task<> AtendimentoPage::retirarAnexo(QString id) {
    QPointer<AtendimentoCliente> cli = cliente();
    // As in `vincularEmpresa`, only the request itself is given here; locking, reloading and the
    // error notice come from `_configurar`, and the row disappears when the reloaded snapshot no
    // longer lists the attachment.
    co_await _configurar([cli, id]() -> QCoro::Task<> {
        if (!cli) co_return;
        co_await cli->pedir(u"DELETE"_s, u"/anexos/"_s + MensagensApi::segmento(id));
    });
}

// Choosing, measuring and reading the file happen without marking the page busy. The flag is
// raised only by `_configurar` at the end, which tests all its conditions once more before the
// upload.
QCoro::Task<> AtendimentoPage::cadastrarAnexo() {
    if (!administrador() || _ocupada || !_atual()) co_return;
    std::weak_ptr<bool> vivo = _vivo;
    const QString grande = _t(u"O arquivo deve ter até 5 MB."_s);
    std::optional<QString> caminho;
    try {
        // A file chooser passed in with the services takes precedence; the Qt dialog is the
        // fallback. An empty name means the person cancelled, and `caminho` then stays unset.
        if (_s.escolherArquivo) {
            caminho = co_await _s.escolherArquivo(this);
        } else {
            const QString c = QFileDialog::getOpenFileName(this);
            if (!c.isEmpty()) caminho = c;
        }
    } catch (...) {
        if (!vivo.expired()) _avisar(AtendimentoCliente::textoDoErro(std::current_exception(), _idioma));
        co_return;
    }
    // The liveness test is needed after the Qt dialog too: it runs its own event loop, in which
    // the page can be closed or the account changed.
    if (!caminho || caminho->isEmpty() || vivo.expired() || !_atual()) co_return;
    // A cheap first test that spares reading a file which is plainly too large. `QFileInfo`
    // reports size 0 for a file it cannot find, so that case passes here and is left for the
    // reading to report.
    if (QFileInfo(*caminho).size() > kMaiorAnexo) {
        _avisar(grande);
        co_return;
    }
    // Read and encoded off the interface thread, within the ceiling: the file may have grown
    // since it was measured, or be no regular file at all.
    Json corpo;
    std::optional<QString> recusa;
    try {
        const QString c = *caminho;
        corpo = co_await QtConcurrent::run([c] { return corpoDoAnexo(c, kMaiorAnexo); });
    } catch (const nucleo::LeituraExcedida&) {
        // Caught ahead of the general handler so that a file which outgrew the limit gets the same
        // notice as one that was too large from the start. The text is only stored here and shown
        // further down, once the page is known to be alive and current.
        recusa = grande;
    } catch (...) {
        recusa = AtendimentoCliente::textoDoErro(std::current_exception(), _idioma);
    }
    if (vivo.expired() || !_atual()) co_return;
    if (recusa) {
        _avisar(*recusa);
        co_return;
    }
    QPointer<AtendimentoCliente> cli = cliente();
    co_await _configurar([cli, corpo]() -> QCoro::Task<> {
        if (!cli) co_return;
        co_await cli->pedir(u"POST"_s, u"/anexos"_s, corpo);
    });
}

// `indice` is a position in `_modelos`, which the combo box lists in the same order; -1, its
// "nothing chosen", is refused. The template is copied, so the choice does not point into a vector
// that the next load clears.
void AtendimentoPage::escolherModelo(int indice) {
    if (_ocupada || indice < 0 || indice >= static_cast<int>(_modelos.size())) return;
    _modelo = _modelos[indice];
    _redesenhar();
}

// No redraw here: the checkbox already shows its new state. The set is what lets the ticks survive
// the next rebuild, when `_campanhas` reads it back.
void AtendimentoPage::marcarDestinatario(const QString& id, bool marcado) {
    if (_ocupada) return;
    if (marcado)
        _selecionados.insert(id);
    else
        _selecionados.remove(id);
}

// Gives true only if the panel was closed with the confirm button and the client is still current
// at that moment. A panel that closes without a value counts as a refusal.
QCoro::Task<bool> AtendimentoPage::_confirmarCampanha(QString titulo, QString texto) {
    QPointer<AtendimentoCliente> cli = cliente();
    // The texts are translated before the panel opens and captured by copy, so the function that
    // builds the dialog needs nothing from the page.
    const QString mudou = _t(u"A conta mudou. Abra novamente."_s);
    const QString cancelar = _t(u"Cancelar"_s);
    const QString criar = _t(u"Criar campanha"_s);
    const std::optional<QVariant> r = co_await largura::abrirPainel(
        this,
        [=](largura::Painel& painel) -> QWidget* {
            const tema::Cores& c = tema::atual().cores();
            auto* w = new QWidget;
            w->setObjectName(u"atendimento-campanha-dialogo"_s);
            auto* v = new QVBoxLayout(w);
            v->setContentsMargins(22, 20, 22, 18);
            v->setSpacing(12);
            QLabel* t = componentes::textoSimples(titulo, tema::Papel::tituloDeDialogo, c.naSuperficie, true);
            t->setObjectName(u"atendimento-campanha-titulo"_s);
            t->setWordWrap(true);
            v->addWidget(t);
            QLabel* corpo = componentes::textoSimples(texto, 14, c.naSuperficie);
            corpo->setObjectName(u"atendimento-campanha-texto"_s);
            corpo->setWordWrap(true);
            v->addWidget(corpo, 1);
            auto* botoes = new QWidget;
            auto* h = new QHBoxLayout(botoes);
            h->setContentsMargins(0, 0, 0, 0);
            h->addStretch(1);
            // A guarded pointer, so a click handled after the panel is gone does nothing.
            QPointer<largura::Painel> pp(&painel);
            QPushButton* nao = componentes::botao(cancelar);
            nao->setObjectName(u"atendimento-campanha-cancelar"_s);
            QObject::connect(nao, &QPushButton::clicked, w, [pp] {
                if (pp) pp->fechar(QVariant(false));
            });
            QPushButton* sim = componentes::botao(criar, "preenchido");
            sim->setObjectName(u"atendimento-campanha-confirmar"_s);
            QObject::connect(sim, &QPushButton::clicked, w, [pp] {
                if (pp) pp->fechar(QVariant(true));
            });
            h->addWidget(nao);
            h->addWidget(sim);
            v->addWidget(botoes);
            // The dialog follows the client: after an account change it only says so.
            const auto seguir = [t, corpo, botoes, cli, mudou] {
                if (cli && cli->atual()) return;
                t->hide();
                botoes->hide();
                corpo->setText(mudou);
            };
            // With `w` as the context the connection ends with the dialog's content, and the
            // labels the lambda holds are not used after that.
            if (cli) QObject::connect(cli, &AtendimentoCliente::mudou, w, seguir);
            // Called once by hand as well, since the account may have changed before the
            // connection was made, and no further signal would tell the dialog about it.
            seguir();
            return w;
        },
        largura::OpcoesDoPainel{.largura = 520, .altura = 360});
    co_return r && r->toBool() && cli && cli->atual();
}

// Sends one template to the ticked recipients after a confirmation. Template, ids and key are
// copied before the dialog opens, so what is sent is exactly what was confirmed, even if the page
// is reloaded meanwhile.
QCoro::Task<> AtendimentoPage::criarCampanha() {
    if (!administrador() || _ocupada || !_modelo) co_return;
    QStringList ids(_selecionados.begin(), _selecionados.end());
    // The set has no defined order. Sorting makes the same choice give the same signature however
    // it was ticked: "b" then "a" and "a" then "b" both become "a,b", so both keep one key.
    std::sort(ids.begin(), ids.end());
    // From 1 to `kMaisDestinatarios` recipients are accepted; an empty choice and one above the
    // limit get the same notice, and no key is made for either.
    if (ids.isEmpty() || ids.size() > kMaisDestinatarios) {
        _avisar(_t(u"Preencha os campos obrigatórios."_s));
        co_return;
    }
    const ModeloDeMensagem modelo = *_modelo;
    // The same template and recipients keep their key, after a failure as after a success,
    // so the server recognises the repeat instead of sending twice.
    const QString assinatura = modelo.nome() + u'|' + modelo.idioma() + u'|' + ids.join(u',');
    if (assinatura != _assinatura) {
        _assinatura = assinatura;
        _chave = AtendimentoCliente::chave();
    }
    const QString chave = *_chave;
    std::weak_ptr<bool> vivo = _vivo;
    const QString texto = modelo.nome() + u'\n' + modelo.texto() + u'\n' + _t(u"Destinatários com opt-in"_s) +
                          u": "_s + QString::number(ids.size());
    const bool sim = co_await _confirmarCampanha(_t(u"Confirmar campanha"_s), texto);
    // The busy flag is tested again because the page was not locked while the dialog was open, and
    // another operation may have started in between.
    if (!sim || vivo.expired() || !_atual() || _ocupada) co_return;
    AtendimentoCliente* cli = cliente();
    Json contatos = Json::array();
    for (const QString& id : ids)
        contatos.push_back(json::js(id));
    _definirOcupada(true);
    try {
        co_await cli->pedir(u"POST"_s, u"/campanhas"_s,
                            Json{{"chave", json::js(chave)},
                                 {"modelo", json::js(modelo.nome())},
                                 {"idioma", json::js(modelo.idioma())},
                                 {"contatos", contatos}});
        if (vivo.expired()) co_return;
        // The report is fetched again so that its tab includes the new campaign. If only this
        // request fails, the error notice appears although the campaign was accepted; a repeated
        // click then sends the same key.
        Json r = co_await cli->pedir(u"GET"_s, u"/relatorio"_s);
        if (vivo.expired()) co_return;
        _relatorio = std::move(r);
        _avisar(_t(u"Operação concluída."_s));
    } catch (...) {
        if (vivo.expired()) co_return;
        _avisar(AtendimentoCliente::textoDoErro(std::current_exception(), _idioma));
    }
    _definirOcupada(false);
}

// ---- The screen

void AtendimentoPage::_redesenhar() {
    if (_rotuloDoTitulo) _rotuloDoTitulo->setText(titulo());
    if (_atualizar) _atualizar->setEnabled(!_ocupada);
    // The body is replaced whole, never patched. Whatever must outlast a redraw therefore lives in
    // members: the tab in `_abaAtual`, the search text in `_busca`, the ticks in `_selecionados`
    // and the template in `_modelo`. Anything kept only in a widget, such as a scroll position, is
    // lost.
    if (_corpoAtual) componentes::tirarDaTela(_corpoAtual);
    _corpoAtual = _corpo();
    _lugar->addWidget(_corpoAtual);
}

// Picks one of four bodies, and the order of the tests decides: the account notice wins over a
// load error, the error wins over data loaded earlier, a missing snapshot shows the spinner, and
// only then come the tabs.
QWidget* AtendimentoPage::_corpo() {
    const tema::Cores& c = tema::atual().cores();
    const auto centrado = [&](QWidget* meio) {
        auto* w = new QWidget;
        auto* v = new QVBoxLayout(w);
        v->addStretch(1);
        v->addWidget(meio, 0, Qt::AlignHCenter);
        v->addStretch(1);
        return w;
    };
    if (!_atual()) {
        QLabel* l = componentes::textoSimples(_t(u"A conta mudou. Abra novamente."_s), 15, c.naSuperficie);
        l->setObjectName(u"atendimento-conta-mudou"_s);
        return centrado(l);
    }
    if (_erroDaCarga) {
        auto* coluna = new QWidget;
        auto* v = new QVBoxLayout(coluna);
        v->setSpacing(12);
        v->addWidget(componentes::iconeFixo(u"nuvemRiscada"_s, c.naSuperficieVariante, 40), 0,
                     Qt::AlignHCenter);
        QLabel* erro = componentes::textoSimples(*_erroDaCarga, 15, c.naSuperficie);
        erro->setObjectName(u"atendimento-erro"_s);
        erro->setAlignment(Qt::AlignCenter);
        erro->setWordWrap(true);
        erro->setMaximumWidth(520);
        v->addWidget(erro, 0, Qt::AlignHCenter);
        QPushButton* tentar = componentes::botao(_t(u"Tentar de novo"_s));
        tentar->setObjectName(u"atendimento-tentar-de-novo"_s);
        tentar->setIcon(recursos::iconeDaInterface(u"atualizar"_s, c.primaria));
        tentar->setEnabled(!_ocupada);
        connect(tentar, &QPushButton::clicked, this,
                [this] { assincrono::soltar(carregar(), u"[atendimento] carregar: "_s); });
        v->addWidget(tentar, 0, Qt::AlignHCenter);
        return centrado(coluna);
    }
    // `_cliente` can be used without a test from here on, also in the methods called below,
    // because `_atual()` was true above.
    const std::optional<RetratoAtendimento> retrato = _cliente->retrato();
    if (!retrato) return centrado(componentes::girador(28, 3));

    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto* barra = new QProgressBar;
    barra->setObjectName(u"atendimento-progresso"_s);
    // A range from 0 to 0 makes Qt draw a moving bar with no percentage, as the length of an
    // operation is not known.
    barra->setRange(0, 0);
    barra->setTextVisible(false);
    barra->setFixedHeight(2);
    barra->setVisible(_ocupada);
    v->addWidget(barra);
    if (!_faltaram.isEmpty()) {
        auto* aviso = new QFrame;
        aviso->setObjectName(u"atendimento-aviso-parcial"_s);
        // The selector names the frame, so the background and the rounding do not spread to the
        // label and button inside it.
        aviso->setStyleSheet(u"QFrame#atendimento-aviso-parcial{background:%1;border-radius:10px;}"_s.arg(
            tema::css(componentes::comAlfa(c.terciaria, tema::atual().escuro() ? 0.28 : 0.16))));
        auto* h = new QHBoxLayout(aviso);
        h->setContentsMargins(14, 8, 10, 8);
        h->addWidget(componentes::iconeFixo(u"info"_s, c.terciaria, 20));
        QStringList nomes;
        for (const QString& f : _faltaram)
            nomes << _t(f);
        QLabel* t = componentes::textoSimples(
            _t(u"Parte dos dados não carregou"_s) + u": "_s + nomes.join(u", "_s), 13.5, c.naSuperficie);
        t->setObjectName(u"atendimento-aviso-parcial-texto"_s);
        t->setWordWrap(true);
        h->addWidget(t, 1);
        QPushButton* tentar = componentes::botao(_t(u"Tentar de novo"_s));
        tentar->setObjectName(u"atendimento-aviso-tentar"_s);
        tentar->setEnabled(!_ocupada);
        connect(tentar, &QPushButton::clicked, this,
                [this] { assincrono::soltar(carregar(), u"[atendimento] carregar: "_s); });
        h->addWidget(tentar);
        auto* margem = new QVBoxLayout;
        margem->setContentsMargins(12, 8, 12, 4);
        margem->addWidget(aviso);
        v->addLayout(margem);
    }
    auto* abas = new QTabWidget;
    abas->setObjectName(u"atendimento-abas"_s);
    abas->setDocumentMode(true);
    abas->setUsesScrollButtons(true);
    abas->tabBar()->setExpanding(false);
    abas->tabBar()->setElideMode(Qt::ElideNone);
    const QStringList titulos = this->abas();
    abas->addTab(_lista(u"respostas"_s, _t(u"Nova resposta"_s), retrato->respostas), titulos[0]);
    abas->addTab(_lista(u"macros"_s, _t(u"Nova macro"_s), retrato->macros), titulos[1]);
    abas->addTab(_lista(u"etiquetas"_s, _t(u"Nova etiqueta"_s), retrato->etiquetas), titulos[2]);
    abas->addTab(_distribuicao(), titulos[3]);
    {
        QVBoxLayout* coluna = nullptr;
        QScrollArea* r = rolavel(coluna, u"atendimento-relatorio"_s);
        // A report that failed to load is passed on as an empty object, so the tab is still built
        // and the positions of the tabs after it do not shift.
        coluna->addWidget(
            atendimento_vistas::relatorioAtendimento(_relatorio.value_or(Json::object()), _idioma));
        coluna->addStretch(1);
        abas->addTab(r, titulos[4]);
    }
    abas->addTab(_ajuda(), titulos[5]);
    if (titulos.size() > 6) abas->addTab(_campanhas(), titulos[6]);
    // The remembered tab may no longer exist. With 6 remembered and only six tabs now, the clamp
    // gives 5, the last one.
    abas->setCurrentIndex(std::clamp(_abaAtual, 0, abas->count() - 1));
    // Connected only after the tabs are in and the old one is restored: adding the first tab makes
    // it current and emits this signal with 0, which would overwrite the remembered index at each
    // redraw.
    connect(abas, &QTabWidget::currentChanged, this, [this](int i) { _abaAtual = i; });
    v->addWidget(abas, 1);
    return w;
}

// Builds the list for four kinds of record: "respostas", "macros", "etiquetas" and, through
// `_ajuda`, "artigos". `tipo` chooses the subtitle, forms part of the object names and is handed
// to `editar`, where it becomes the server path, so its spelling has to match there.
QWidget* AtendimentoPage::_lista(const QString& tipo, const QString& rotuloDoNovo,
                                 const QList<Json>& registros) {
    const tema::Cores& c = tema::atual().cores();
    QVBoxLayout* coluna = nullptr;
    QScrollArea* r = rolavel(coluna, u"atendimento-lista-"_s + tipo);
    QPointer<AtendimentoPage> eu(this);
    if (administrador()) {
        QPushButton* novo = componentes::botao(rotuloDoNovo, "preenchido");
        novo->setObjectName(u"atendimento-novo-"_s + tipo);
        novo->setIcon(recursos::iconeDaInterface(u"adicionar"_s, c.naPrimaria));
        novo->setEnabled(!_ocupada);
        connect(novo, &QPushButton::clicked, this, [eu, tipo] {
            if (eu) assincrono::soltar(eu->editar(tipo, std::nullopt), u"[atendimento] editar: "_s);
        });
        coluna->addWidget(novo, 0, Qt::AlignLeft);
    }
    auto* linhas = new QVBoxLayout;
    linhas->setSpacing(0);
    // The rows are made by a lambda so that the article search can run it again without rebuilding
    // the page. It holds its own copy of the records, as it is called long after this method has
    // returned.
    const auto preencher = [this, tipo, registros, linhas, eu]() {
        const tema::Cores& c = tema::atual().cores();
        const QString busca = _busca.toLower();
        int n = 0;
        for (qsizetype i = 0; i < registros.size(); ++i) {
            const Json& registro = registros[i];
            // Name and text are joined with a space and compared in lower case, so one search can
            // span both: "troca prazo" finds an article named "Troca" whose text starts with
            // "Prazo". The search applies to articles only, although `_busca` is kept across
            // redraws.
            if (tipo == u"artigos" && !busca.isEmpty() &&
                !(textoDe(registro, "nome") + u' ' + textoDe(registro, "texto")).toLower().contains(busca))
                continue;
            QString subtitulo;
            if (tipo == u"respostas") {
                subtitulo = u"/"_s + textoDe(registro, "atalho") + u" · "_s + textoDe(registro, "texto");
            } else if (tipo == u"macros") {
                QStringList passos;
                // A macro with the steps "etiquetar" and "responder" reads "Etiquetar →
                // Responder". Any type other than the three named ones is shown as "Resolver".
                for (const Json& a : atendimento_modelos::mapas(registro.value("acoes", Json()))) {
                    const QString t = textoDe(a, "tipo");
                    passos << _t(t == u"etiquetar"   ? u"Etiquetar"_s
                                 : t == u"atribuir"  ? u"Atribuir"_s
                                 : t == u"responder" ? u"Responder"_s
                                                     : u"Resolver"_s);
                }
                subtitulo = passos.join(u" → "_s);
            } else if (tipo == u"artigos") {
                subtitulo =
                    _t(registro.value("publicado", Json()) == Json(true) ? u"Publicado"_s : u"Rascunho"_s);
            } else {
                subtitulo = textoDe(registro, "cor");
            }
            // `n` counts the rows shown, not the records read, so the dividers stand only between
            // visible rows: three matches give two dividers. Zero at the end covers both an empty
            // list and a search without a match.
            if (n++ > 0) linhas->addWidget(componentes::divisor());
            const bool tocavel = administrador();
            // For anyone but an administrator the row gets an empty function and no hand cursor.
            // The busy test is made at the click, because the row, unlike the buttons, is not
            // disabled while an operation runs. The record is captured by copy, so the editor
            // opens with what the row shows.
            auto* linha = new Tocavel(tocavel ? std::function<void()>([eu, tipo, registro] {
                if (eu && !eu->_ocupada)
                    assincrono::soltar(eu->editar(tipo, registro), u"[atendimento] editar: "_s);
            })
                                              : std::function<void()>());
            const QString id = textoDe(registro, "id");
            // A record without an id is named by its position in the full list, which keeps the
            // name the same whatever the search hides.
            linha->setObjectName(u"atendimento-item-"_s + tipo + u'-' +
                                 (id.isEmpty() ? QString::number(i) : id));
            if (tocavel) linha->setCursor(Qt::PointingHandCursor);
            auto* h = new QHBoxLayout(linha);
            h->setContentsMargins(8, 10, 8, 10);
            h->setSpacing(12);
            if (tipo == u"etiquetas") {
                const std::optional<quint32> cor =
                    atendimento_modelos::corDeEtiqueta(textoDe(registro, "cor"));
                // A colour text that cannot be read falls back to a fixed blue, so each label row
                // still has its dot.
                h->addWidget(componentes::ponto(cor ? QColor::fromRgba(*cor) : QColor(u"#2563eb"_s), 14), 0,
                             Qt::AlignVCenter);
            }
            auto* textos = new QVBoxLayout;
            textos->setSpacing(2);
            QLabel* t = componentes::textoSimples(textoDe(registro, "nome"), tema::Papel::tituloDeLista,
                                                  c.naSuperficie);
            t->setObjectName(u"atendimento-item-titulo"_s);
            textos->addWidget(t);
            auto* s = new RotuloLimitado(subtitulo, 2);
            s->setObjectName(u"atendimento-item-subtitulo"_s);
            s->setStyleSheet(componentes::estiloDeTextoSimples(13, c.naSuperficieVariante));
            textos->addWidget(s);
            h->addLayout(textos, 1);
            if (tocavel)
                h->addWidget(componentes::iconeFixo(u"chevronDireita"_s, c.naSuperficieVariante, 18));
            linhas->addWidget(linha);
        }
        if (n == 0) {
            QLabel* vazio = componentes::textoSimples(_t(u"Nenhum item"_s), 14, c.naSuperficieVariante);
            vazio->setObjectName(u"atendimento-vazio"_s);
            vazio->setAlignment(Qt::AlignCenter);
            vazio->setContentsMargins(0, 32, 0, 32);
            linhas->addWidget(vazio);
        }
    };
    if (tipo == u"artigos") {
        // Starts with the remembered search, so a redraw caused by a save or a reload does not
        // clear what was typed.
        auto* busca = new QLineEdit(_busca);
        busca->setObjectName(u"atendimento-buscar-artigos"_s);
        busca->setPlaceholderText(_t(u"Buscar artigos"_s));
        busca->addAction(recursos::iconeDaInterface(u"buscar"_s, c.naSuperficieVariante),
                         QLineEdit::LeadingPosition);
        busca->setStyleSheet(
            u"QLineEdit{background:%1;color:%2;border:1px solid %3;border-radius:10px;padding:6px 8px;}"_s
                .arg(tema::css(c.containerMaisAlto), tema::css(c.naSuperficie),
                     tema::css(c.contornoVariante)));
        // Each keystroke redraws only the list below it.
        connect(busca, &QLineEdit::textChanged, this, [this, linhas, preencher](const QString& t) {
            // The order is needed: `preencher` reads `_busca`, so it has to be stored first, and
            // the old rows have to go before new ones are added or the list would grow with each
            // key. The field itself is outside `linhas` and keeps its focus.
            _busca = t;
            componentes::esvaziar(linhas);
            preencher();
        });
        coluna->addWidget(busca);
    }
    preencher();
    coluna->addLayout(linhas);
    coluna->addStretch(1);
    return r;
}

QWidget* AtendimentoPage::_distribuicao() {
    const tema::Cores& c = tema::atual().cores();
    QVBoxLayout* coluna = nullptr;
    QScrollArea* r = rolavel(coluna, u"atendimento-distribuicao"_s);
    coluna->setSpacing(10);
    _empresa(coluna);
    coluna->addSpacing(8);
    _catalogoAnexos(coluna);
    coluna->addSpacing(8);
    // Without a snapshot an empty object stands in, so the time zone is blank and the loop over
    // teams runs zero times.
    const Json config = _cliente->retrato() ? _cliente->retrato()->config : Json::object();
    {
        auto* h = new QHBoxLayout;
        h->addWidget(
            componentes::textoSimples(_t(u"Fuso horário"_s), tema::Papel::tituloDeLista, c.naSuperficie), 1);
        QLabel* fuso = componentes::textoSimples(textoDe(config, "fuso"), 14, c.naSuperficieVariante);
        fuso->setObjectName(u"atendimento-fuso"_s);
        h->addWidget(fuso);
        coluna->addLayout(h);
    }
    for (const Json& equipe : atendimento_modelos::mapas(config.value("equipes", Json()))) {
        auto* linha = new QWidget;
        linha->setObjectName(u"atendimento-equipe-"_s + textoDe(equipe, "id"));
        auto* v = new QVBoxLayout(linha);
        v->setContentsMargins(0, 4, 0, 4);
        v->setSpacing(1);
        v->addWidget(
            componentes::textoSimples(textoDe(equipe, "nome"), tema::Papel::tituloDeLista, c.naSuperficie));
        const Json* m = json::campo(equipe, "membros");
        // A missing `membros`, or one that is not an array, counts as 0; an array of three gives
        // "Agentes: 3".
        v->addWidget(componentes::textoSimples(_t(u"Agentes"_s) + u": "_s +
                                                   QString::number(m && m->is_array() ? m->size() : 0),
                                               13, c.naSuperficieVariante));
        coluna->addWidget(linha);
    }
    if (administrador()) {
        QPushButton* b = componentes::botao(_t(u"Distribuição e SLA"_s), "preenchido");
        b->setObjectName(u"atendimento-config"_s);
        b->setIcon(recursos::iconeDaInterface(u"ajustes"_s, c.naPrimaria));
        b->setEnabled(!_ocupada);
        QPointer<AtendimentoPage> eu(this);
        connect(b, &QPushButton::clicked, this, [eu] {
            // The "config" kind has no record of its own, hence the empty one: the editor gets the
            // current settings within the snapshot that `editar` passes to it.
            if (eu) assincrono::soltar(eu->editar(u"config"_s, std::nullopt), u"[atendimento] editar: "_s);
        });
        coluna->addWidget(b, 0, Qt::AlignLeft);
    }
    coluna->addStretch(1);
    return r;
}

void AtendimentoPage::_empresa(QVBoxLayout* coluna) {
    const tema::Cores& c = tema::atual().cores();
    const std::optional<RetratoAtendimento> retrato = _cliente->retrato();
    coluna->addLayout(componentes::cabecaDeSecao(
        _t(u"Empresa e canais"_s),
        _t(u"Escolha a equipe que representa esta empresa para reunir seus canais."_s), nullptr));
    // An empty object is treated like none at all, so an account with no linked company shows just
    // the heading and, for an administrator, the menu.
    if (retrato && retrato->empresa.is_object() && !retrato->empresa.empty()) {
        auto* linha = new QWidget;
        linha->setObjectName(u"atendimento-empresa"_s);
        auto* v = new QVBoxLayout(linha);
        v->setContentsMargins(0, 2, 0, 2);
        v->setSpacing(1);
        v->addWidget(componentes::textoSimples(textoDe(retrato->empresa, "nome"), tema::Papel::tituloDeLista,
                                               c.naSuperficie));
        const Json* caixas = json::campo(retrato->empresa, "caixas");
        v->addWidget(
            componentes::textoSimples(_t(u"Canais vinculados"_s) + u": "_s +
                                          QString::number(caixas && caixas->is_array() ? caixas->size() : 0),
                                      13, c.naSuperficieVariante));
        coluna->addWidget(linha);
    }
    // The rest is the menu for changing the link, which needs both the right to change it and the
    // snapshot's list of companies.
    if (!administrador() || !retrato) return;
    auto* botao = new QPushButton(componentes::textoDeBotao(_t(u"Vincular empresa"_s)));
    botao->setObjectName(u"atendimento-vincular-empresa"_s);
    botao->setToolTip(_t(u"Vincular empresa"_s));
    botao->setEnabled(!_ocupada);
    auto* menu = new QMenu(botao);
    QPointer<AtendimentoPage> eu(this);
    for (const Json& e : retrato->empresas) {
        const QString id = textoDe(e, "id");
        QAction* a = menu->addAction(componentes::textoDeBotao(textoDe(e, "nome")));
        a->setObjectName(u"empresa-"_s + id);
        // The id is copied into the action, so the choice still names the right company if the
        // snapshot is replaced while the menu is open.
        connect(a, &QAction::triggered, this, [eu, id] {
            if (eu) assincrono::soltar(eu->vincularEmpresa(id), u"[atendimento] empresa: "_s);
        });
    }
    botao->setMenu(menu);
    coluna->addWidget(botao, 0, Qt::AlignLeft);
}

void AtendimentoPage::_catalogoAnexos(QVBoxLayout* coluna) {
    const tema::Cores& c = tema::atual().cores();
    const std::optional<RetratoAtendimento> retrato = _cliente->retrato();
    coluna->addLayout(componentes::cabecaDeSecao(
        _t(u"Anexos cadastrados"_s),
        _t(u"Somente arquivos cadastrados aqui podem entrar nas respostas prontas."_s), nullptr));
    QPointer<AtendimentoPage> eu(this);
    // The conditional gives a temporary copy of the list, and the range-based loop keeps that
    // temporary alive until it ends.
    for (const Json& anexo : retrato ? retrato->anexos : QList<Json>()) {
        const QString id = textoDe(anexo, "id");
        auto* linha = new QWidget;
        linha->setObjectName(u"atendimento-anexo-"_s + id);
        auto* h = new QHBoxLayout(linha);
        h->setContentsMargins(0, 2, 0, 2);
        h->addWidget(componentes::iconeFixo(u"anexar"_s, c.naSuperficieVariante, 20));
        auto* textos = new QVBoxLayout;
        textos->setSpacing(0);
        textos->addWidget(componentes::textoSimples(textoDe(anexo, "nome"), 14, c.naSuperficie));
        textos->addWidget(componentes::textoSimples(textoDe(anexo, "mime"), 12, c.naSuperficieVariante));
        h->addLayout(textos, 1);
        if (administrador()) {
            QToolButton* retirar = componentes::botaoDeIcone(u"lixeira"_s, _t(u"Retirar do catálogo"_s));
            retirar->setObjectName(u"atendimento-retirar-"_s + id);
            retirar->setEnabled(!_ocupada);
            // The handler captures the id alone and reaches the page through a guarded pointer, so
            // it depends on neither the row nor the record it was built from.
            connect(retirar, &QToolButton::clicked, this, [eu, id] {
                if (eu) assincrono::soltar(eu->retirarAnexo(id), u"[atendimento] anexo: "_s);
            });
            h->addWidget(retirar);
        }
        coluna->addWidget(linha);
    }
    // Everyone sees the catalogue, but only an administrator gets the button to add to it, just as
    // only an administrator gets the remove buttons above.
    if (!administrador()) return;
    QPushButton* cadastrar = componentes::botao(_t(u"Cadastrar anexo"_s));
    cadastrar->setObjectName(u"atendimento-cadastrar-anexo"_s);
    cadastrar->setIcon(recursos::iconeDaInterface(u"anexar"_s, c.primaria));
    cadastrar->setEnabled(!_ocupada);
    connect(cadastrar, &QPushButton::clicked, this, [eu] {
        if (eu) assincrono::soltar(eu->cadastrarAnexo(), u"[atendimento] anexo: "_s);
    });
    coluna->addWidget(cadastrar, 0, Qt::AlignLeft);
}

QWidget* AtendimentoPage::_ajuda() {
    const tema::Cores& c = tema::atual().cores();
    const std::optional<RetratoAtendimento> retrato = _cliente->retrato();
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    const Json config = retrato ? retrato->config : Json::object();
    // The button appears only when the settings hold the address as a string; a missing or null
    // value leaves the article list alone in the tab.
    if (const Json* url = json::campo(config, "ajuda_url"); url && url->is_string()) {
        const QString link = json::qs(*url);
        QPushButton* copiar = componentes::botao(_t(u"Copiar link"_s));
        copiar->setObjectName(u"atendimento-copiar-link"_s);
        copiar->setIcon(recursos::iconeDaInterface(u"copiar"_s, c.primaria));
        connect(copiar, &QPushButton::clicked, this, [link] { QGuiApplication::clipboard()->setText(link); });
        auto* h = new QHBoxLayout;
        h->setContentsMargins(16, 10, 16, 0);
        h->addWidget(copiar, 0, Qt::AlignLeft);
        v->addLayout(h);
    }
    v->addWidget(_lista(u"artigos"_s, _t(u"Novo artigo"_s), retrato ? retrato->artigos : QList<Json>()), 1);
    return w;
}

// Reads the templates, recipients and choices that `carregar` and the handlers left in members; it
// asks the server for nothing itself.
QWidget* AtendimentoPage::_campanhas() {
    const tema::Cores& c = tema::atual().cores();
    QVBoxLayout* coluna = nullptr;
    QScrollArea* r = rolavel(coluna, u"atendimento-campanhas"_s);
    coluna->setSpacing(10);
    QLabel* explica = componentes::textoSimples(
        _t(u"Somente WhatsApp, modelos aprovados e consentimento conferido no servidor."_s), 13.5,
        c.naSuperficieVariante);
    explica->setWordWrap(true);
    coluna->addWidget(explica);
    coluna->addWidget(componentes::textoSimples(_t(u"Modelo aprovado"_s), 12.5, c.naSuperficieVariante));
    auto* modelos = new QComboBox;
    modelos->setObjectName(u"atendimento-modelo"_s);
    modelos->setStyleSheet(
        u"QComboBox{background:%1;color:%2;border:1px solid %3;border-radius:8px;padding:5px 8px;}"_s.arg(
            tema::css(c.containerMaisAlto), tema::css(c.naSuperficie), tema::css(c.contornoVariante)));
    int escolhido = -1;
    for (size_t i = 0; i < _modelos.size(); ++i) {
        const ModeloDeMensagem& m = _modelos[i];
        modelos->addItem(m.nome() + u" · "_s + m.idioma());
        // A template is recognised by name and language together, since one name can exist in
        // several languages. When nothing matches, -1 leaves the box without a selection.
        if (_modelo && _modelo->nome() == m.nome() && _modelo->idioma() == m.idioma())
            escolhido = static_cast<int>(i);
    }
    modelos->setCurrentIndex(escolhido);
    modelos->setEnabled(!_ocupada);
    QPointer<AtendimentoPage> eu(this);
    // `activated` reports only choices made by the person, so the `setCurrentIndex` above does not
    // come back as a new choice. The call is queued because `escolherModelo` redraws the page and
    // replaces this very combo box, which must first finish handling its own signal. The page may
    // go in between, hence the second test.
    connect(modelos, &QComboBox::activated, this, [eu](int i) {
        if (eu)
            QMetaObject::invokeMethod(
                eu,
                [eu, i] {
                    if (eu) eu->escolherModelo(i);
                },
                Qt::QueuedConnection);
    });
    coluna->addWidget(modelos);
    if (_modelo) {
        QLabel* corpo = componentes::textoSimples(_modelo->texto(), 14, c.naSuperficie);
        corpo->setObjectName(u"atendimento-modelo-texto"_s);
        corpo->setWordWrap(true);
        coluna->addWidget(corpo);
    }
    coluna->addSpacing(6);
    coluna->addWidget(componentes::textoSimples(_t(u"Destinatários com opt-in"_s), 15, c.naSuperficie, true));
    if (_destinatarios.isEmpty()) {
        QLabel* vazio = componentes::textoSimples(_t(u"Nenhum item"_s), 14, c.naSuperficieVariante);
        vazio->setObjectName(u"atendimento-vazio"_s);
        coluna->addWidget(vazio);
    }
    for (const Json& d : _destinatarios) {
        const QString id = textoDe(d, "id");
        auto* marca = new QCheckBox(componentes::textoDeBotao(textoDe(d, "nome")));
        marca->setObjectName(u"destinatario-"_s + id);
        // Ticked from the set before the signal is connected, so restoring the state is not
        // reported as a change.
        marca->setChecked(_selecionados.contains(id));
        marca->setEnabled(!_ocupada);
        marca->setStyleSheet(u"QCheckBox{color:%1;}"_s.arg(tema::css(c.naSuperficie)));
        connect(marca, &QCheckBox::toggled, this, [this, id](bool sim) { marcarDestinatario(id, sim); });
        coluna->addWidget(marca);
    }
    QPushButton* criar = componentes::botao(_t(u"Criar campanha"_s), "preenchido");
    criar->setObjectName(u"atendimento-criar-campanha"_s);
    // Only the template is checked here. Ticking a recipient does not redraw the page, so the
    // button could not follow the number chosen; `criarCampanha` checks that at the click and
    // answers with a notice.
    criar->setEnabled(!_ocupada && _modelo.has_value());
    connect(criar, &QPushButton::clicked, this, [eu] {
        if (eu) assincrono::soltar(eu->criarCampanha(), u"[atendimento] campanha: "_s);
    });
    coluna->addWidget(criar, 0, Qt::AlignLeft);
    coluna->addStretch(1);
    return r;
}
