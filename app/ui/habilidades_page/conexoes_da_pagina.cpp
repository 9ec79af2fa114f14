// The skills page's connections: the provider rows and sheets, and the connect and disconnect
// flows behind their buttons. The account server keeps every authorisation and credential;
// this page relays what the person typed once, hands the consent pages the server returns to
// the browser (https only) and polls the server for the outcome.

#include "core/base/assincrono.h"
#include "core/base/relogio.h"
#include "core/texto/idioma.h"
#include "plataforma/abrir_externo.h"
#include "plataforma/recursos.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/componentes.h"
#include "ui/base/controles.h"
#include "ui/base/tema.h"
#include "ui/habilidades_page/dialogos_de_conexao.h"
#include "ui/habilidades_page/habilidades_page.h"
#include "ui/habilidades_page/pecas_da_pagina.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace habilidades_page;
using namespace habilidades_page::pecas;

namespace {

const QColor kVerdeDoStatus(0xFF15803D);
const QColor kVerdeDoBotao(0xFF16A34A);
// The pause between two status queries. With the limit below, 900,000 / 2,000 allows about 450
// queries in 15 minutes.
constexpr qint64 kIntervaloDaConsultaMs = 2'000;
constexpr qint64 kLimiteDaCoexistenciaMs = 900'000;

// A step that failed with the text to show.
struct FalhaDaConexao : std::runtime_error {
    // The text is stored as UTF-8 for what(); throw sites pass it through the translation first.
    explicit FalhaDaConexao(const QString& texto) : std::runtime_error(texto.toStdString()) {}
};

// The logo tile of a provider group; every group outside the named ones shows an at sign.
QWidget* logoDoGrupo(const QString& nome, const tema::Cores& c) {
    if (nome == u"GitHub") return ladrilho(u"arvore"_s, c.naSuperficie);
    if (nome == u"Meta") return ladrilho(u"conversa"_s, QColor(0xFF16A34A));
    if (nome == u"Facebook e Instagram") {
        // The two tiles share one container because the caller adds a single widget; that
        // container has no parent until the row's layout takes it.
        auto* par = new QWidget;
        auto* h = new QHBoxLayout(par);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(2);
        h->addWidget(ladrilho(u"facebook"_s, QColor(0xFF2563EB)));
        h->addWidget(ladrilho(u"imagem"_s, QColor(0xFFDB2777)));
        return par;
    }
    if (nome == u"Bancos de dados") return ladrilho(u"servidor"_s, c.primaria);
    // Comes after the exact names and covers both "Google" and "Google Workspace".
    if (nome.startsWith(u"Google")) return ladrilho(u"globo"_s, QColor(0xFF2563EB));
    return ladrilho(u"arroba"_s, c.naSuperficieVariante);
}

} // namespace

// Builds one row from the page's state at that moment. The button's enabled state and the status
// text are not bound to anything, which is why the flows call _redesenhar after they change
// _conectando or a status.
QWidget* HabilidadesPage::_linhaDeConexao(const GrupoDeConexao& grupo) {
    const tema::Cores& c = tema::atual().cores();
    auto* linha =
        new Tocavel([this, grupo] { assincrono::soltar(fichaDoProvedor(grupo), u"[conexoes] "_s); });
    linha->setObjectName(u"conexao-"_s + grupo.nome);
    linha->setCursor(Qt::PointingHandCursor);
    linha->setAccessibleName(grupo.nome);
    auto* h = new QHBoxLayout(linha);
    h->setContentsMargins(tema::espaco::p, tema::espaco::p, tema::espaco::p, tema::espaco::p);
    h->setSpacing(tema::espaco::m);
    h->addWidget(logoDoGrupo(grupo.nome, c));
    auto* textos = new QVBoxLayout;
    textos->setSpacing(0);
    textos->addWidget(rotuloDeUmaLinha(grupo.nome, tema::Papel::tituloDeLista, c.naSuperficie, true));
    const QString chave = chaveDoStatus(grupo.nome);
    const bool conectado = grupo.conectado();
    QString status = _statusDaConexao.value(chave);
    // Asks whether a status was stored, not whether it has text, so a stored empty status is
    // respected. With none stored, the row shows the account or, failing that, a count such as "3"
    // followed by the translated word for resources.
    if (!_statusDaConexao.contains(chave))
        status = !grupo.conta.isEmpty()
                     ? grupo.conta
                     : QString::number(grupo.itens.size()) + u' ' + idioma::t(u"recursos"_s);
    // An error wins over the connected green, so a connected group whose last step failed is shown
    // in the error colour.
    const QColor cor = _erroDaConexao.value(chave) ? c.erro
                       : conectado                 ? kVerdeDoStatus
                                                   : c.naSuperficieVariante;
    QLabel* st = rotuloDeUmaLinha(status, tema::Papel::subtituloDeLista, cor);
    st->setObjectName(u"conexao-status"_s);
    textos->addWidget(st);
    h->addLayout(textos, 1);
    // A row has at most one button: a connected group offers to disconnect, even if some of its
    // items still lack a connection. Connecting is offered when something is missing and
    // conectavel accepts the group.
    if (conectado) {
        QToolButton* b = componentes::botaoDeIcone(
            u"check"_s, componentes::dicaLiteral(idioma::t(rotuloDesconectar(grupo.nome))));
        b->setIcon(recursos::iconeDaInterface(u"check"_s, kVerdeDoBotao));
        b->setObjectName(u"conexao-desconectar"_s);
        // Blocks a second flow while one is running; conectarProvedor and desconectarProvedor test
        // the same flag on entry, since they can also be reached from the sheet.
        b->setEnabled(!_conectando);
        const QString nome = grupo.nome;
        connect(b, &QToolButton::clicked, this,
                [this, nome] { assincrono::soltar(desconectarProvedor(nome), u"[conexoes] "_s); });
        h->addWidget(b);
    } else if (grupo.faltaConectar && conectavel(grupo.nome)) {
        QToolButton* b = componentes::botaoDeIcone(
            u"link"_s, componentes::dicaLiteral(idioma::t(rotuloConectar(grupo.nome, _conectando))));
        b->setObjectName(u"conexao-conectar"_s);
        b->setStyleSheet(u"QToolButton { background: %1; border-radius: 8px; }"_s.arg(
            tema::css(componentes::comAlfa(c.primaria, 0.14))));
        b->setEnabled(!_conectando);
        const QString nome = grupo.nome;
        connect(b, &QToolButton::clicked, this,
                [this, nome] { assincrono::soltar(conectarProvedor(nome), u"[conexoes] "_s); });
        h->addWidget(b);
    }
    return linha;
}

// Shows the provider's sheet, waits for the chosen action and then runs the matching flow. The
// group is taken by value because the coroutine outlives the click that started it, and the row
// that held the original may be rebuilt meanwhile.
QCoro::Task<> HabilidadesPage::fichaDoProvedor(GrupoDeConexao grupo) {
    // The page can be destroyed during any co_await. The QPointer turns null then, so the
    // coroutines here test it after waiting, before they touch the page again.
    QPointer<HabilidadesPage> eu(this);
    FichaDoProvedor ficha;
    ficha.grupo = grupo;
    ficha.conectando = _conectando;
    // Taken once when the sheet is prepared: switches can be used if no toggle is in progress at
    // that moment.
    ficha.podeAlternar = _alternando.isEmpty();
    ficha.whatsappPodeMais = podeConectarMais(_catalogo, "whatsapp");
    ficha.metaPodeMais = podeConectarMais(_catalogo, "meta_paginas");
    // The sheet calls these back while the coroutine is suspended, so they hold the guarded
    // pointer and not a bare this.
    ficha.alternar = [eu](Json item, bool ligar) {
        if (eu) eu->alternar(item, ligar);
    };
    ficha.abrirHabilidade = [eu](QWidget* pai, Json item) {
        if (!eu) return;
        auto* f = new FichaDaHabilidade(item, eu->alternando().isEmpty(), pai->window());
        // open() returns at once, so no code here waits to delete the dialog; it deletes itself on
        // closing.
        f->setAttribute(Qt::WA_DeleteOnClose);
        f->open();
    };
    const AcaoDaFicha acao = co_await mostrarFichaDoProvedor(this, std::move(ficha));
    if (!eu) co_return;
    switch (acao) {
    case AcaoDaFicha::conectar:
        co_await eu->conectarProvedor(grupo.nome);
        break;
    case AcaoDaFicha::outroNumero:
        co_await eu->_conectarWhatsapp();
        break;
    case AcaoDaFicha::outraPagina:
        co_await eu->conectarProvedor(u"Facebook e Instagram"_s);
        break;
    case AcaoDaFicha::desconectar:
        co_await eu->desconectarProvedor(grupo.nome);
        break;
    case AcaoDaFicha::nada:
        break;
    }
}

// Loads the catalogue again, stores it and redraws. It throws when loading is not possible, so
// callers run it inside their try block and report the failure with their own.
QCoro::Task<> HabilidadesPage::_recarregarCatalogo() {
    QPointer<HabilidadesPage> eu(this);
    // Numbers the load so that a late reply cannot replace a newer one: if this load is 5 and
    // another starts as 6, the test after the wait finds 6 and drops the older reply.
    const quint64 geracao = ++_geracao;
    // The copy lives in the coroutine's frame, so the function object lasts until the load
    // finishes even if the page goes away. The flows below copy their callbacks for the same
    // reason.
    auto carregar = _s.carregarCatalogo;
    if (!carregar) throw FalhaDaConexao(idioma::t(u"Entre na sua conta para escolher as habilidades."_s));
    const Json resposta = co_await carregar();
    if (!eu || eu->_geracao != geracao) co_return;
    eu->_carregando = false;
    eu->_guardar(resposta);
    eu->_redesenhar();
}

void HabilidadesPage::_marcarConexao(const QString& chave, const QString& texto, bool avisar, bool erro) {
    // Text and error flag are written together, because the row takes its wording from one and its
    // colour from the other. They stay after the flow ends and replace the account or count in the
    // row.
    _statusDaConexao.insert(chave, texto);
    _erroDaConexao.insert(chave, erro);
    _redesenhar();
    // Steps in progress change the row alone; outcomes also ask for a notice, and earlier notices
    // are hidden first so that they do not pile up.
    if (!avisar) return;
    AvisoNoTopo::esconderAvisos();
    DescricaoDoAviso d;
    d.conteudo =
        PecaDoAviso::emLinha({PecaDoAviso::deIcone(erro ? u"error_outline"_s : u"check_circle_outline"_s),
                              PecaDoAviso::espaco(), PecaDoAviso::deTexto(texto)});
    AvisoNoTopo::avisarNoTopo(this, d);
}

// Marks a connect flow as running and disables the rows' buttons. A flow that calls this must
// reach _fecharQuadro while the page lives, or the flag stays set and further connections are
// refused.
void HabilidadesPage::_abrirQuadro() {
    _conectando = true;
    _redesenhar();
}

// Ends a connect flow, whether it worked or not. It goes through the guarded pointer handed in,
// since the page may have been destroyed during the flow, and then nothing is left to update.
void HabilidadesPage::_fecharQuadro(QPointer<HabilidadesPage> eu, const QString& chave,
                                    std::exception_ptr falha) {
    if (!eu) return;
    if (falha) eu->_marcarConexao(chave, componentes::fraseDaFalha(falha), true, true);
    eu->_conectando = false;
    eu->_redesenhar();
}

// Polls until the outcome is known and returns true on success alone. interpretar reduces a reply
// to a text: "success", "error:" plus a message, empty for an unusable reply, and anything else
// for still pending. The functions and the key are taken by value so they last as long as the
// polling.
QCoro::Task<bool> HabilidadesPage::_acompanharConexao(std::function<QString(const Json&)> interpretar,
                                                      std::function<QCoro::Task<Json>()> pedir, QString chave,
                                                      qint64 limiteMs) {
    QPointer<HabilidadesPage> eu(this);
    _marcarConexao(chave, idioma::t(u"Aguardando confirmação"_s));
    // The limit is tested before each pause, so a query already started may end a little after it.
    const qint64 prazo = relogio::agoraMs() + limiteMs;
    int falhas = 0;
    while (relogio::agoraMs() < prazo) {
        // The pause comes first, so the server is not asked the moment the browser opens.
        co_await relogio::esperar(kIntervaloDaConsultaMs);
        // The page closed: nobody is left to tell, so the polling ends here.
        if (!eu) co_return false;
        QString resultado;
        try {
            resultado = interpretar(co_await pedir());
        } catch (...) {
            resultado.clear();
        }
        if (!eu) co_return false;
        if (resultado.isEmpty()) {
            // Three bad replies in a row end the wait. A pending reply sets the count back to
            // zero, so bad, bad, pending, bad leaves it at 1 and polling goes on.
            if (++falhas >= 3) {
                eu->_marcarConexao(chave, idioma::t(u"Conexão caiu; não consegui conferir"_s), true, true);
                co_return false;
            }
            continue;
        }
        if (resultado == u"success") {
            eu->_marcarConexao(chave, idioma::t(u"Conectado com sucesso"_s), true);
            co_return true;
        }
        if (resultado.startsWith(u"error:")) {
            // Skips the 6 characters of "error:", so "error: acesso negado" shows "acesso negado";
            // a bare "error:" gets the general text.
            QString mensagem = resultado.mid(6).trimmed();
            if (mensagem.isEmpty()) mensagem = idioma::t(u"Não conectou"_s);
            eu->_marcarConexao(chave, mensagem, true, true);
            co_return false;
        }
        falhas = 0;
    }
    eu->_marcarConexao(chave, idioma::t(u"Não conectou; tente novamente"_s), true, true);
    co_return false;
}

// Picks the flow by the group's name, so these literals must match the names the groups carry.
// "Meta" stands for the WhatsApp flow here, while Facebook and Instagram have their own, available
// when the conectarMeta callback is set; without it the group gets the closing notice. Nothing
// touches the page after the awaited flow, so no guarded pointer is needed.
QCoro::Task<> HabilidadesPage::conectarProvedor(QString grupo) {
    if (_conectando) co_return;
    if (grupo == u"Google" || grupo == u"Google Workspace")
        co_await _conectarPeloNavegador(false);
    else if (grupo == u"GitHub")
        co_await _conectarPeloNavegador(true);
    else if (grupo == u"E-mail privado")
        co_await _conectarEmailPrivado();
    else if (grupo == u"Bancos de dados")
        co_await _conectarBanco();
    else if (grupo == u"Meta")
        co_await _conectarWhatsapp();
    else if (grupo == u"Facebook e Instagram" && _s.conectarMeta)
        co_await _conectarMeta();
    else {
        AvisoNoTopo::esconderAvisos();
        AvisoNoTopo::avisarNoTopo(this, idioma::t(u"Ainda não dá para conectar este aqui."_s));
    }
}

// Gets a consent address from the server, opens it in the browser and polls until the server
// confirms. Google and GitHub differ in the calls and texts, not in the steps.
QCoro::Task<> HabilidadesPage::_conectarPeloNavegador(bool github) {
    QPointer<HabilidadesPage> eu(this);
    // Both Google group names lead here and write their status under the single key "Google".
    const QString chave = github ? u"GitHub"_s : u"Google"_s;
    auto cliente = _s.cliente;
    auto abrirFora = _s.abrirNoNavegador;
    auto recarregarCasa = _s.recarregarFerramentasDaCasa;
    _abrirQuadro();
    // The failure is kept and handled after the try block, so success and failure leave through
    // the same closing step.
    std::exception_ptr falha;
    try {
        const std::optional<ZuSync> c = cliente ? co_await cliente() : std::nullopt;
        if (!c)
            throw FalhaDaConexao(github ? idioma::t(u"Entre na sua conta para conectar o GitHub."_s)
                                        : idioma::t(u"Entre na sua conta para conectar o Google."_s));
        const Json inicio = co_await (github ? c->githubIniciar() : c->googleIniciar());
        const QString url = textoDe(inicio, "url");
        // With the page gone the browser is not opened, and there is no flag left to clear.
        if (!eu) co_return;
        if (url.isEmpty()) throw FalhaDaConexao(idioma::t(u"Não consegui abrir a autorização agora."_s));
        // An address that paginaHttps does not accept ends the flow before anything reaches the
        // browser.
        const std::optional<QUrl> pagina = abrir_externo::paginaHttps(url);
        if (!pagina) throw FalhaDaConexao(idioma::t(u"Não consegui abrir a autorização agora."_s));
        if (!abrirFora || !abrirFora(*pagina))
            throw FalhaDaConexao(idioma::t(u"Não consegui abrir o navegador."_s));
        // The query function captures its own copy of the client and does not depend on a
        // reference into this frame.
        const ZuSync cli = *c;
        const bool confirmado = co_await _acompanharConexao(
            resultadoDoEstadoSimples,
            [cli, github] { return github ? cli.githubEstado() : cli.googleEstado(); }, chave);
        // Reloading waits for the confirmation, because before it the catalogue would still show
        // the group as disconnected. The page's catalogue comes first, then the home tools.
        if (confirmado && eu) {
            co_await eu->_recarregarCatalogo();
            if (recarregarCasa) co_await recarregarCasa();
        }
    } catch (...) {
        falha = std::current_exception();
    }
    _fecharQuadro(eu, chave, falha);
}

QCoro::Task<> HabilidadesPage::_conectarWhatsapp() {
    QPointer<HabilidadesPage> eu(this);
    const std::optional<QString> modo = co_await escolherModoDoWhatsapp(this);
    // Closing the choice without an answer ends here, before any status or flag has changed.
    if (!eu || !modo) co_return;
    if (*modo == u"coexistencia")
        co_await eu->_conectarWhatsappCoexistencia();
    else
        co_await eu->_conectarWhatsappApi();
}

// Sends the number, its id and the token typed by the person. There is no browser step and no
// polling: the call returning without an exception is the success.
QCoro::Task<> HabilidadesPage::_conectarWhatsappApi() {
    QPointer<HabilidadesPage> eu(this);
    std::optional<DadosDoWhatsapp> dados = co_await pedirWhatsappApi(this);
    if (!eu || !dados) co_return;
    const QString chave = u"Meta"_s;
    auto cliente = _s.cliente;
    auto recarregarCasa = _s.recarregarFerramentasDaCasa;
    _abrirQuadro();
    std::exception_ptr falha;
    try {
        const std::optional<ZuSync> c = cliente ? co_await cliente() : std::nullopt;
        if (!c) throw FalhaDaConexao(idioma::t(u"Entre na sua conta para conectar o WhatsApp."_s));
        // Moves the typed data, token included, into a local of the try block and leaves *dados
        // holding empty fields.
        const DadosDoWhatsapp d = std::exchange(*dados, {});
        co_await c->whatsappConectar(d.numero.trimmed(), d.phoneNumberId.trimmed(), d.token.trimmed());
        if (!eu) co_return;
        eu->_marcarConexao(chave, idioma::t(u"Conectado com sucesso"_s), true);
        co_await eu->_recarregarCatalogo();
        if (recarregarCasa) co_await recarregarCasa();
    } catch (...) {
        falha = std::current_exception();
    }
    // Drops what the dialog returned even when a failure came before the exchange above, for
    // instance when nobody is signed in.
    dados.reset();
    _fecharQuadro(eu, chave, falha);
}

// Links the WhatsApp Business of the phone through a browser page. The steps follow
// _conectarPeloNavegador, with a state value that identifies this attempt, a longer limit and the
// messages' accounts to reload.
QCoro::Task<> HabilidadesPage::_conectarWhatsappCoexistencia() {
    QPointer<HabilidadesPage> eu(this);
    const QString chave = u"Meta"_s;
    auto cliente = _s.cliente;
    auto abrirFora = _s.abrirNoNavegador;
    auto recarregarCasa = _s.recarregarFerramentasDaCasa;
    auto recarregarContas = _s.recarregarContasDasMensagens;
    _abrirQuadro();
    std::exception_ptr falha;
    try {
        _marcarConexao(chave, idioma::t(u"Conectando o WhatsApp Business do celular"_s));
        const std::optional<ZuSync> c = cliente ? co_await cliente() : std::nullopt;
        if (!c) throw FalhaDaConexao(idioma::t(u"Entre na sua conta para conectar o WhatsApp."_s));
        const Json inicio = co_await c->whatsappCoexistenciaIniciar();
        if (!eu) co_return;
        const QString url = textoDe(inicio, "url").trimmed();
        const QString estado = textoDe(inicio, "state").trimmed();
        const std::optional<QUrl> pagina = abrir_externo::paginaHttps(url);
        // The state is as necessary as the address: each status query sends it, so without it the
        // outcome could not be followed.
        if (url.isEmpty() || estado.isEmpty() || !pagina)
            throw FalhaDaConexao(idioma::t(u"Não consegui abrir a autorização agora."_s));
        if (!abrirFora || !abrirFora(*pagina))
            throw FalhaDaConexao(idioma::t(u"Não consegui abrir o navegador."_s));
        const ZuSync cli = *c;
        // A pending answer that carries the server's last error turns the status red meanwhile.
        const auto interpretar = [eu, chave](const Json& resposta) -> QString {
            QString ultimoErro;
            const QString r = resultadoDaCoexistencia(resposta, &ultimoErro);
            if (r == u"success") return r;
            // The status changes without a notice, since this can run again at every query, two
            // seconds apart.
            if (!r.startsWith(u"error:"))
                if (!ultimoErro.isEmpty() && eu) eu->_marcarConexao(chave, ultimoErro, false, true);
            if (r.startsWith(u"error:")) {
                // Just the one known sentence is put through the translation; other server
                // messages pass unchanged, and an empty one becomes the general text. "error:"
                // with nothing after it is returned as "error:" followed by the translated "Não
                // conectou".
                const QString m = r.mid(6).trimmed();
                return u"error:"_s + (m.isEmpty() ? idioma::t(u"Não conectou"_s)
                                      : m == u"A conexão concluída não é do WhatsApp Business do celular"
                                          ? idioma::t(m)
                                          : m);
            }
            return r;
        };
        const bool confirmado = co_await _acompanharConexao(
            interpretar, [cli, estado] { return cli.whatsappCoexistenciaEstado(estado); }, chave,
            kLimiteDaCoexistenciaMs);
        if (confirmado && eu) {
            // Replaces the general success text that _acompanharConexao has just written under the
            // same key.
            eu->_marcarConexao(chave, idioma::t(u"WhatsApp Business do celular conectado"_s), true);
            if (recarregarContas) recarregarContas();
            co_await eu->_recarregarCatalogo();
            if (recarregarCasa) co_await recarregarCasa();
        }
    } catch (...) {
        falha = std::current_exception();
    }
    _fecharQuadro(eu, chave, falha);
}

// Asks for the database details, or leads to the MCP tab if the person chose that in the dialog.
// That choice is tested first, so any details returned with it are ignored.
QCoro::Task<> HabilidadesPage::_conectarBanco() {
    QPointer<HabilidadesPage> eu(this);
    RespostaDoBanco resposta = co_await pedirBanco(this);
    if (!eu) co_return;
    if (resposta.abrirMcp) {
        // Once the dialog is gone, the page shows its MCP tab.
        QTimer::singleShot(0, eu.data(), [eu] {
            if (eu) eu->mostrarAba(2);
        });
        co_return;
    }
    if (!resposta.dados) co_return;
    const QString chave = u"Bancos de dados"_s;
    auto cliente = _s.cliente;
    auto recarregarCasa = _s.recarregarFerramentasDaCasa;
    _abrirQuadro();
    std::exception_ptr falha;
    try {
        _marcarConexao(chave, idioma::t(u"Testando conexão segura"_s));
        const std::optional<ZuSync> c = cliente ? co_await cliente() : std::nullopt;
        if (!c) throw FalhaDaConexao(idioma::t(u"Entre na sua conta para conectar o banco."_s));
        const DadosDoBanco d = std::exchange(*resposta.dados, {});
        // Label and password go exactly as typed, since spaces at the ends of a password may
        // belong to it; the other typed names are trimmed. The fallback port depends on the
        // engine. Several neighbouring arguments are texts, so swapping two of them would still
        // compile.
        co_await c->databaseConectar(d.database.trimmed(), d.engine, d.host.trimmed(), d.rotulo, d.senha,
                                     portaOu(d.porta, portaPadraoDoBanco(d.engine)), d.ssl,
                                     d.usuario.trimmed());
        if (!eu) co_return;
        eu->_marcarConexao(chave, idioma::t(u"Conectado com sucesso"_s), true);
        co_await eu->_recarregarCatalogo();
        if (recarregarCasa) co_await recarregarCasa();
    } catch (...) {
        falha = std::current_exception();
    }
    resposta.dados.reset();
    _fecharQuadro(eu, chave, falha);
}

// Connects a mailbox by its IMAP and SMTP details. Like the other form-based flows, it opens the
// dialog before setting the busy flag, so cancelling leaves the page untouched.
QCoro::Task<> HabilidadesPage::_conectarEmailPrivado() {
    QPointer<HabilidadesPage> eu(this);
    std::optional<DadosDoEmail> dados = co_await pedirEmail(this);
    if (!eu || !dados) co_return;
    const QString chave = u"E-mail privado"_s;
    auto cliente = _s.cliente;
    auto recarregarCasa = _s.recarregarFerramentasDaCasa;
    _abrirQuadro();
    std::exception_ptr falha;
    try {
        _marcarConexao(chave, idioma::t(u"Conectando"_s));
        const std::optional<ZuSync> c = cliente ? co_await cliente() : std::nullopt;
        if (!c) throw FalhaDaConexao(idioma::t(u"Entre na sua conta para conectar o e-mail."_s));
        const DadosDoEmail d = std::exchange(*dados, {});
        const QString email = d.email.trimmed();
        // Many mail servers use the address as the login, so an empty user name takes the trimmed
        // address.
        const QString usuario = d.usuario.trimmed().isEmpty() ? email : d.usuario.trimmed();
        // The fallbacks belong together: 993 and 465 are the usual ports for IMAP and SMTP with
        // TLS from the first byte, which fits the "ssl" used when no security was chosen.
        co_await c->emailConectar(email, d.imapHost.trimmed(), portaOu(d.imapPorta, 993),
                                  d.imapSeguranca.isEmpty() ? u"ssl"_s : d.imapSeguranca, d.senha,
                                  d.smtpHost.trimmed(), portaOu(d.smtpPorta, 465),
                                  d.smtpSeguranca.isEmpty() ? u"ssl"_s : d.smtpSeguranca, usuario);
        if (!eu) co_return;
        eu->_marcarConexao(chave, idioma::t(u"Conectado com sucesso"_s), true);
        co_await eu->_recarregarCatalogo();
        if (recarregarCasa) co_await recarregarCasa();
    } catch (...) {
        falha = std::current_exception();
    }
    dados.reset();
    _fecharQuadro(eu, chave, falha);
}

// Hands the work to the conectarMeta callback, which conectarProvedor has already found to be set;
// calling this without that test could invoke an empty function.
QCoro::Task<> HabilidadesPage::_conectarMeta() {
    QPointer<HabilidadesPage> eu(this);
    auto conectar = _s.conectarMeta;
    _abrirQuadro();
    std::exception_ptr falha;
    try {
        // A false result leaves the catalogue as it is; it is reloaded after a true one, if the
        // page still exists.
        if (co_await conectar(this) && eu) co_await eu->_recarregarCatalogo();
    } catch (...) {
        falha = std::current_exception();
    }
    if (!eu) co_return;
    eu->_conectando = false;
    eu->_redesenhar();
    // Nothing is marked here: the channels' flow shows its own notices; a failure it lets out
    // is said once.
    if (falha) {
        AvisoNoTopo::esconderAvisos();
        AvisoNoTopo::avisarNoTopo(eu.data(),
                                  idioma::t(u"Não consegui"_s) + u": "_s + componentes::fraseDaFalha(falha));
    }
}

// Disconnects a group after a confirmation, with a choice of number first when WhatsApp has
// several. The busy flag is set after the questions, so a cancelled dialog needs no clearing.
QCoro::Task<> HabilidadesPage::desconectarProvedor(QString grupo) {
    if (_conectando) co_return;
    if (grupo == u"Facebook e Instagram") {
        co_await _desconectarMeta();
        co_return;
    }
    QPointer<HabilidadesPage> eu(this);
    auto cliente = _s.cliente;
    auto recarregarCasa = _s.recarregarFerramentasDaCasa;
    auto recarregarContas = _s.recarregarContasDasMensagens;
    // The account is checked before any question, so a person who is signed out does not confirm
    // something that cannot be done.
    const std::optional<ZuSync> c = cliente ? co_await cliente() : std::nullopt;
    if (!eu) co_return;
    if (!c) {
        // Nobody is signed in: say so instead of doing nothing.
        AvisoNoTopo::esconderAvisos();
        AvisoNoTopo::avisarNoTopo(this, idioma::t(u"Entre na sua conta para desconectar."_s));
        co_return;
    }
    // Has three meanings: unset when there was no need to choose, empty for all numbers, otherwise
    // the id of one number.
    std::optional<QString> numero;
    if (grupo == u"Meta") {
        const QList<Json> numeros = numerosWhatsapp(_catalogo);
        if (numeros.size() >= 2) {
            QList<OpcaoDaEscolha> opcoes;
            for (const Json& n : numeros)
                opcoes.append({rotuloDoNumero(n), u"desconectar-numero-"_s + textoDe(n, "phone_number_id"),
                               textoDe(n, "phone_number_id")});
            opcoes.append({idioma::t(u"Todos os números"_s), u"desconectar-numero-todos"_s, QString()});
            numero = co_await escolherUma(this, idioma::t(u"Qual número desconectar?"_s), std::move(opcoes));
            // Here an unset value means the choice was closed, which is different from the empty
            // text of the "all" option.
            if (!eu || !numero) co_return;
        }
    }
    const bool confirmou = co_await confirmarDesconexao(this, idioma::t(rotuloDesconectar(grupo)) + u'?',
                                                        idioma::t(textoDaConfirmacao(grupo)));
    if (!eu || !confirmou) co_return;
    _conectando = true;
    _redesenhar();
    std::exception_ptr falha;
    try {
        if (grupo == u"Google" || grupo == u"Google Workspace")
            co_await c->googleDesconectar();
        else if (grupo == u"GitHub")
            co_await c->githubDesconectar();
        else if (grupo == u"E-mail privado")
            co_await c->emailDesconectar();
        else if (grupo == u"Bancos de dados")
            co_await c->databaseDesconectar();
        else if (grupo == u"Meta") {
            // Unset and empty both become "no number given". With two numbers, choosing one sends
            // its id, while choosing all sends none, the same as when there is a single number.
            co_await c->whatsappDesconectar(numero && !numero->isEmpty() ? numero : std::nullopt);
            // Runs from the local copy even if the page has closed, because the messages' accounts
            // belong to other screens that still need to learn of the change.
            if (recarregarContas) recarregarContas();
        }
        if (eu) co_await eu->_recarregarCatalogo();
        if (eu && recarregarCasa) co_await recarregarCasa();
    } catch (...) {
        falha = std::current_exception();
    }
    if (!eu) co_return;
    // A failed disconnection gives a notice and leaves the row's stored status alone, unlike the
    // connect flows, which write the failure into the row.
    if (falha) {
        AvisoNoTopo::esconderAvisos();
        AvisoNoTopo::avisarNoTopo(eu.data(),
                                  idioma::t(u"Não consegui"_s) + u": "_s + componentes::fraseDaFalha(falha));
    }
    eu->_conectando = false;
    eu->_redesenhar();
}

// Disconnects one Facebook or Instagram account. Without accounts in the catalogue, or without the
// callback, it ends with no message.
QCoro::Task<> HabilidadesPage::_desconectarMeta() {
    QPointer<HabilidadesPage> eu(this);
    // A copy of the accounts as they are now, so a reload during the dialogs does not alter the
    // options being offered.
    const QList<Json> contas = contasMeta(_catalogo);
    auto desconectar = _s.desconectarMeta;
    if (contas.isEmpty() || !desconectar) co_return;
    QList<OpcaoDaEscolha> opcoes;
    for (const Json& conta : contas)
        opcoes.append(
            {rotuloDaContaMeta(conta), u"desconectar-meta-"_s + textoDe(conta, "id"), textoDe(conta, "id")});
    // The choice is shown even for a single account, so the person sees which one is about to go.
    const std::optional<QString> id =
        co_await escolherUma(this, idioma::t(u"Qual desconectar?"_s), std::move(opcoes));
    if (!eu || !id) co_return;
    const bool confirmou = co_await confirmarDesconexao(
        this, idioma::t(u"Desconectar"_s) + u'?',
        idioma::t(
            u"As conversas desta conta saem da caixa Mensagens deste e dos outros aparelhos, e a equipe "
            u"perde o acesso. A Página continua no Facebook, e dá para conectar de novo."_s));
    if (!eu || !confirmou) co_return;
    _conectando = true;
    _redesenhar();
    std::exception_ptr falha;
    try {
        co_await desconectar(this, *id);
        // Skipped when disconnecting throws, so the list is fetched again after a success alone.
        if (eu) co_await eu->_recarregarCatalogo();
    } catch (...) {
        falha = std::current_exception();
    }
    if (!eu) co_return;
    // The flag is cleared before the notice, and on failure too, so the rows' buttons work again
    // while the message is showing.
    eu->_conectando = false;
    eu->_redesenhar();
    if (falha) {
        AvisoNoTopo::esconderAvisos();
        AvisoNoTopo::avisarNoTopo(eu.data(),
                                  idioma::t(u"Não consegui"_s) + u": "_s + componentes::fraseDaFalha(falha));
    }
}
