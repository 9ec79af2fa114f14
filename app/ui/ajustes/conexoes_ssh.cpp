/*
 * Lists the SSH projects of this device as rows with state and buttons, and runs what those
 * buttons ask for. The rows are thrown away and built again by _reconstruir, which reads Projetos,
 * Terminais, the last test lines in _testes and the last cloud answer in _sessoesNaNuvem. Actions
 * are coroutines started from a click; when they resume they check that the page still exists,
 * change that state and rebuild. The cloud actions also compare the account pair taken at their
 * start with the current one, and stop if it changed. The functions in the conexoes_ssh namespace
 * hold no page state and need only a widget, a project or a session from the caller.
 */
#include "ui/ajustes/conexoes_ssh.h"

#include "core/app_state/lista/lista_de_conversas.h"
#include "core/app_state/provedores/provedores.h"
#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/terminal/credencial_ssh_nuvem.h"
#include "core/texto/idioma.h"
#include "data/store.h"
#include "sync/zu_sync.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"
#include "ui/mensagem/aviso_no_topo.h"
#include "ui/navegacao/dialogos_da_gaveta.h"
#include "ui/navegacao/largura.h"
#include "ui/terminal_view/dialogo_nuvem.h"
#include "ui/terminal_view/formulario_ssh.h"
#include "ui/terminal_view/sessao_ssh_da_conta.h"
#include "ui/terminal_view/terminal_nuvem.h"
#include "ui/terminal_view/terminal_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The vault's key of one connection id, with the client kept alive for the wait.
QCoro::Task<Json> chaveDoCofre(ZeViru cliente, QString conexaoId) {
    co_return co_await cliente.nuvemChave(std::move(conexaoId));
}

} // namespace

// The rows layout must exist before the first _reconstruir, which empties and fills it. The first
// rows are drawn without any cloud answer, so they offer "Manter na nuvem"; olharNuvem rebuilds
// them when its look ends. The session, list and providers are kept by reference and must outlive
// the page.
ConexoesSsh::ConexoesSsh(SessaoDaConta& sessao, ListaDeConversas& lista, QWidget* pai, Provedores& provedores)
    : QWidget(pai), _sessao(sessao), _lista(lista), _provedores(provedores) {
    setObjectName(u"conexoes-ssh"_s);
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(tema::espaco::p);
    auto* topo = new QHBoxLayout;
    topo->addWidget(componentes::rotulo(idioma::t(u"Servidores SSH"_s), "tituloDeLista"), 1);
    auto* novo = componentes::botao(idioma::t(u"Nova conexão"_s));
    novo->setObjectName(u"conexoes-ssh-nova"_s);
    connect(novo, &QPushButton::clicked, this,
            [this] { assincrono::soltar(nova(std::nullopt), u"[conexoes] nova: "_s); });
    topo->addWidget(novo);
    coluna->addLayout(topo);
    _linhas = new QVBoxLayout;
    _linhas->setSpacing(tema::espaco::p);
    coluna->addLayout(_linhas);
    // Projetos and Terminais are shared instances that outlive a visit to this page, so the
    // connection handles are kept for the destructor to cut.
    _projetos = connect(&Projetos::instance(), &Projetos::mudou, this, &ConexoesSsh::_reconstruir);
    _terminais = connect(&Terminais::instance(), &Terminais::mudou, this, &ConexoesSsh::_reconstruir);
    _reconstruir();
    assincrono::soltar(olharNuvem(), u"[conexoes] nuvem: "_s);
}

// QObject would drop these connections only in its own destructor, after the members of this class
// are gone. Cutting them here keeps a late change signal from rebuilding rows on a half-destroyed
// page.
ConexoesSsh::~ConexoesSsh() {
    disconnect(_projetos);
    disconnect(_terminais);
}

// The key path is trimmed so that a path made only of spaces becomes empty, which is what testar
// checks before it falls back to the stored path.
Servidor ConexoesSsh::servidorDe(const Projeto& p) {
    return Servidor{p.host, p.usuario, p.porta, p.chave.trimmed()};
}

// The order of the checks decides the text. An old failure stays hidden while the terminal is
// connected or trying again, and a failure made only of spaces counts as none and reads
// "Desconectado".
QString ConexoesSsh::estadoDe(const std::shared_ptr<Terminal>& t) {
    if (!t) return idioma::t(u"Desconectado"_s);
    if (t->conectado()) return idioma::t(u"Conectado"_s);
    if (t->conectando) return idioma::t(u"Conectando…"_s);
    if (t->reconectando()) return idioma::t(u"Religando…"_s);
    if (!t->falha.trimmed().isEmpty()) return t->falha;
    return idioma::t(u"Desconectado"_s);
}

// The lookup uses host, user and port, not the project's name, so two connections registered to
// one server under different names show the state of the same terminal. The result may be null.
std::shared_ptr<Terminal> ConexoesSsh::_terminalDe(const Projeto& p) const {
    return Terminais::instance().terminalEm(p.host, p.usuario, p.porta);
}

// Draws every row from scratch, so whoever changes _testes or _sessoesNaNuvem has to call it for
// the change to be seen. It keeps nothing from the previous rows.
void ConexoesSsh::_reconstruir() {
    while (QLayoutItem* item = _linhas->takeAt(0)) {
        // Later: the button pressed may be the one that asked for this rebuild.
        if (QWidget* w = item->widget()) {
            // The old widget lives on until the event loop deletes it. Without its name, and
            // hidden, it can't be found or seen in place of the new row that takes the same object
            // name.
            w->setObjectName(QString());
            w->hide();
            w->deleteLater();
        }
        // takeAt hands the layout item to the caller, and deleting the item doesn't delete the
        // widget it pointed to, which is why the two are released separately.
        delete item;
    }
    const tema::Cores& c = tema::atual().cores();
    int quantas = 0;
    for (const Projeto& p : Projetos::instance().todos()) {
        if (p.onde != u"ssh") continue;
        ++quantas;
        const std::shared_ptr<Terminal> t = _terminalDe(p);
        auto* linha = new QWidget;
        linha->setObjectName(u"conexao-ssh-"_s + p.nome);
        auto* v = new QVBoxLayout(linha);
        v->setContentsMargins(0, tema::espaco::xs, 0, tema::espaco::xs);
        v->setSpacing(2);
        auto* nome =
            componentes::textoSimples(projeto::nomeVisivel(p), tema::Papel::tituloDeLista, c.naSuperficie, true);
        nome->setObjectName(u"nome"_s);
        v->addWidget(nome);
        auto* onde = componentes::rotulo(
            p.usuario + u'@' + p.host + u':' + QString::number(p.porta) + u"  ·  "_s + p.caminho, "secundario");
        onde->setObjectName(u"servidor"_s);
        v->addWidget(onde);
        // Red is kept for a terminal that stopped with a reason, the same case in which estadoDe
        // returns the failure text. A terminal with an old failure that is now connecting shows
        // "Conectando…" in the neutral colour.
        const bool caiu = t && !t->conectado() && !t->conectando && !t->reconectando() && !t->falha.trimmed().isEmpty();
        auto* estado = componentes::rotulo(u"● "_s + estadoDe(t), "legenda");
        estado->setObjectName(u"estado"_s);
        const QColor tom = t && t->conectado() ? c.primaria : caiu ? c.erro : c.naSuperficieVariante;
        estado->setStyleSheet(u"color: %1;"_s.arg(tema::css(tom)));
        v->addWidget(estado);
        // Test lines are kept by connection name outside the rows, which is how a result survives
        // the rebuilds caused by project or terminal changes.
        if (_testes.contains(p.nome)) {
            auto* teste = componentes::rotulo(_testes.value(p.nome), "legenda");
            teste->setObjectName(u"teste"_s);
            v->addWidget(teste);
        }
        auto* botoes = new QHBoxLayout;
        botoes->setSpacing(tema::espaco::p);
        // Makes a button that runs one of the page's coroutines. The project is copied into the
        // click handler, so the action works on the data the row was drawn with even if the list
        // changes before the coroutine ends.
        auto acao = [this, botoes, p](const QString& chave, const QString& rotulo,
                                      QCoro::Task<> (ConexoesSsh::*fazer)(Projeto)) {
            auto* b = componentes::botao(rotulo);
            b->setObjectName(chave);
            connect(b, &QPushButton::clicked, this,
                    [this, p, fazer] { assincrono::soltar((this->*fazer)(p), u"[conexoes] "_s); });
            botoes->addWidget(b);
            return b;
        };
        if (!t || !t->conectado()) acao(u"conectar"_s, idioma::t(u"Conectar"_s), &ConexoesSsh::conectar);
        // Independent of the condition above: a terminal that is open but no longer connected gets
        // both "Conectar" and "Terminal".
        if (t && (t->conectado() || t->aberto()))
            acao(u"terminal"_s, idioma::t(u"Terminal"_s), &ConexoesSsh::abrirTerminal);
        // Without a cloud answer, without a matching record, or with a record in a state other
        // than "ligada", the row offers "Manter na nuvem". Only a matching record that says
        // "ligada" gives the cloud terminal button.
        const std::optional<Json> naNuvem = _sessoesNaNuvem ? sessaoNaNuvemDe(*_sessoesNaNuvem, p) : std::nullopt;
        if (naNuvem && json::formaDeTexto(naNuvem->value("estado", Json())) == u"ligada")
            acao(u"terminal-nuvem"_s, idioma::t(u"Terminal na nuvem"_s), &ConexoesSsh::abrirTerminalNaNuvem);
        else
            acao(u"nuvem"_s, idioma::t(u"Manter na nuvem"_s), &ConexoesSsh::porNaNuvem);
        acao(u"testar"_s, idioma::t(u"Testar"_s), &ConexoesSsh::testar);
        auto* editar = componentes::botao(idioma::t(u"Editar"_s));
        editar->setObjectName(u"editar"_s);
        connect(editar, &QPushButton::clicked, this,
                [this, p] { assincrono::soltar(nova(p), u"[conexoes] editar: "_s); });
        botoes->addWidget(editar);
        acao(u"excluir"_s, idioma::t(u"Excluir"_s), &ConexoesSsh::excluir);
        botoes->addStretch();
        v->addLayout(botoes);
        _linhas->addWidget(linha);
    }
    if (quantas == 0) {
        auto* vazio = componentes::rotulo(
            idioma::t(u"Nenhuma conexão SSH ainda. Conecte um servidor para trabalhar nele."_s), "secundario");
        vazio->setObjectName(u"conexoes-ssh-vazio"_s);
        _linhas->addWidget(vazio);
    }
}

// Opens the form on the terminal that Terminais gives without an id, filled with this server.
// Unlike novaConexao it doesn't set exigirTeste and doesn't ask before using a connected terminal.
// The rebuild happens whatever the form's outcome.
QCoro::Task<> ConexoesSsh::conectar(Projeto p) {
    QPointer<ConexoesSsh> eu = this;
    terminal_view::OpcoesDoFormularioSsh opcoes;
    opcoes.lateral = true;
    opcoes.pre = servidorDe(p);
    auto formulario = terminal_view::conectarSsh(this, Terminais::instance().de(), std::move(opcoes), _sessao);
    co_await std::move(formulario);
    if (eu) eu->_reconstruir();
}

// The waiting line is stored and drawn before the first await, and the result later replaces it
// under the same name. The page may be closed during either await, so members are reached through
// `eu` afterwards.
QCoro::Task<> ConexoesSsh::testar(Projeto p) {
    QPointer<ConexoesSsh> eu = this;
    Servidor s = servidorDe(p);
    _testes.insert(p.nome, idioma::t(u"Testando…"_s));
    _reconstruir();
    std::optional<QString> senha = co_await Store::instance().readSshPassword(s.host, s.porta, s.usuario);
    if (!eu) co_return;
    // A key path given in the project wins; the path stored for the same host, port and user is
    // only used when the project has none.
    if (s.chave.isEmpty())
        if (const std::optional<QString> guardada = Store::instance().readSshKeyPath(s.host, s.porta, s.usuario))
            s.chave = *guardada;
    const std::optional<QString> falha = co_await terminal::testarConexao(s, senha, std::nullopt);
    if (!eu) co_return;
    eu->_testes.insert(p.nome, falha ? idioma::t(*falha) : u"✓ "_s + idioma::t(u"Conexão certa. Pode conectar."_s));
    eu->_reconstruir();
    // Emitted after the rebuild, so a listener already finds the result line in the row.
    Q_EMIT eu->testado(p.nome);
}

// The terminal is looked up again at the click, since it may have gone after the row was drawn; in
// that case nothing opens.
QCoro::Task<> ConexoesSsh::abrirTerminal(Projeto p) {
    const std::shared_ptr<Terminal> t = _terminalDe(p);
    if (!t) co_return;
    co_await conexoes_ssh::abrirTerminalEmPainel(this, t, _sessao);
}

QCoro::Task<> ConexoesSsh::nova(std::optional<Projeto> pre) {
    QPointer<ConexoesSsh> eu = this;
    co_await conexoes_ssh::novaConexao(this, std::move(pre), _sessao);
    if (eu) eu->_reconstruir();
}

// Closing the page before the answer cancels the removal. Once confirmed, both removal steps run
// to the end even if the page goes away, and only the redraw depends on it.
QCoro::Task<> ConexoesSsh::excluir(Projeto p) {
    QPointer<ConexoesSsh> eu = this;
    if (!co_await conexoes_ssh::confirmarExclusao(this) || !eu) co_return;
    // Taken before the next await because `this` may be destroyed by then, and `_lista` could no
    // longer be read through it.
    ListaDeConversas& lista = _lista;
    // Runs while the project is still listed, so the search for another user of the server has to
    // skip the project itself, which it does by its catalogue identity.
    co_await conexoes_ssh::esquecerCredencialSeSozinha(p);
    co_await lista.esquecerConexao(p);
    if (eu) {
        eu->_testes.remove(p.nome);
        eu->_reconstruir();
    }
}

namespace conexoes_ssh {

QCoro::Task<bool> confirmarExclusao(QWidget* contexto) {
    auto pergunta = dialogos_da_gaveta::perguntar(
        contexto, idioma::t(u"Excluir conexão?"_s),
        idioma::t(u"As conversas desta conexão NÃO são apagadas: elas continuam na sua conta e voltam para cá se "
                  u"você cadastrar a conexão de novo."_s),
        {{idioma::t(u"Cancelar"_s), std::nullopt, u"cancelar"_s},
         {idioma::t(u"Excluir"_s), QVariant(true), u"excluir"_s, true, true}});
    const std::optional<QVariant> sim = co_await std::move(pergunta);
    // "Excluir" is the only choice that carries a value, so having one is enough to mean yes;
    // "Cancelar" carries none.
    co_return sim.has_value();
}

QCoro::Task<> esquecerCredencialSeSozinha(Projeto p) {
    const Servidor servidor = ConexoesSsh::servidorDe(p);
    const QString identidade = p.identidadeNoCatalogo();
    for (const Projeto& outro : Projetos::instance().todos()) {
        if (!outro.remoto() || outro.identidadeNoCatalogo() == identidade) continue;
        // The stored password belongs to the server (host, port, user), not to one name.
        if (outro.host.trimmed().toLower() == servidor.host.trimmed().toLower() && outro.porta == servidor.porta &&
            outro.usuario == servidor.usuario)
            co_return;
    }
    co_await Terminal::esquecerSenha(servidor);
}

// Used for a new connection (`pre` empty) and for editing (`pre` filled); the only difference is
// whether the form starts with a server. Returns false when the user declines or the calling
// widget is gone.
QCoro::Task<bool> novaConexao(QWidget* contexto, std::optional<Projeto> pre, SessaoDaConta& sessao) {
    QPointer<QWidget> alvo = contexto;
    const std::shared_ptr<Terminal> terminal = Terminais::instance().de();
    if (terminal->conectado()) {
        auto pergunta = dialogos_da_gaveta::perguntar(
            contexto, idioma::t(u"Substituir a sessão avulsa?"_s),
            idioma::t(u"A sessão avulsa atual será desconectada. As conversas não serão alteradas."_s),
            {{idioma::t(u"Cancelar"_s), std::nullopt, u"cancelar"_s},
             {idioma::t(u"Continuar"_s), QVariant(true), u"continuar"_s, true}});
        const std::optional<QVariant> sim = co_await std::move(pergunta);
        // The question can stay open for long. If the caller was closed or hidden meanwhile, the
        // form isn't opened over a screen the user has left, and the connected session stays as it
        // was.
        if (!sim || !alvo || !alvo->isVisible()) co_return false;
    }
    if (!alvo) co_return false;
    terminal_view::OpcoesDoFormularioSsh opcoes;
    opcoes.lateral = true;
    opcoes.exigirTeste = true;
    if (pre) opcoes.pre = ConexoesSsh::servidorDe(*pre);
    co_return co_await terminal_view::conectarSsh(alvo, terminal, std::move(opcoes), sessao);
}

// The builder holds its own shared pointer to the terminal, so the terminal lives at least as long
// as the builder. The session is captured as a plain pointer and must outlive the panel.
QCoro::Task<> abrirTerminalEmPainel(QWidget* contexto, std::shared_ptr<Terminal> t, SessaoDaConta& sessao) {
    if (!t) co_return;
    const std::optional<QString> id = Terminais::instance().idDe(t);
    SessaoDaConta* s = &sessao;
    std::function<QWidget*(largura::Painel&)> construir = [id, s, t](largura::Painel&) -> QWidget* {
        auto* caixa = new QWidget;
        caixa->setObjectName(u"terminal-da-conexao"_s);
        auto* v = new QVBoxLayout(caixa);
        v->addWidget(componentes::textoSimples(t->titulo(), tema::Papel::tituloDeLista,
                                               tema::atual().cores().naSuperficie, true));
        auto* vista = new terminal_view::TerminalView(id.value_or(QString()), *s);
        vista->setMinimumHeight(320);
        v->addWidget(vista, 1);
        return caixa;
    };
    largura::OpcoesDoPainel opcoes;
    opcoes.largura = 820;
    auto aberto = largura::abrirPainel(contexto, std::move(construir), std::move(opcoes));
    co_await std::move(aberto);
}

} // namespace conexoes_ssh

// An answer that isn't an object with a "data" array gives no record, the same as an answer with
// no match, so callers needn't tell the two apart.
std::optional<Json> ConexoesSsh::sessaoNaNuvemDe(const Json& resposta, const Projeto& p) {
    const Json* dados = resposta.is_object() ? json::campo(resposta, "data") : nullptr;
    if (!dados || !dados->is_array()) return std::nullopt;
    // Types are checked before values are read, so a malformed record is passed over instead of
    // throwing. A port of 22 matches, while the text "22" doesn't.
    const auto confere = [&p](const Json& r) {
        const Json* id = json::campo(r, "conexao_id");
        const Json* host = json::campo(r, "host");
        const Json* usuario = json::campo(r, "usuario");
        const Json* porta = json::campo(r, "porta");
        return id && id->is_string() && !json::qs(*id).trimmed().isEmpty() && host && host->is_string() &&
               json::qs(*host).trimmed().toLower() == p.host.trimmed().toLower() && usuario &&
               usuario->is_string() && json::qs(*usuario) == p.usuario && porta && porta->is_number_integer() &&
               porta->get<qint64>() == p.porta;
    };
    // The whole list is searched for the vault reference before the name is tried, so position in
    // the list doesn't matter between the two. With reference "ssh-1" and name "casa", the list
    // ["casa", "ssh-1"] gives the second record if both match the server.
    for (const QString& chave : {p.referenciaCofreSsh(), p.nome}) {
        for (const Json& r : *dados) {
            if (!r.is_object()) continue;
            const Json* id = json::campo(r, "conexao_id");
            if (id && id->is_string() && json::qs(*id) == chave && confere(r)) return r;
        }
    }
    return std::nullopt;
}

// Without a provider or after a failure the answer is empty, and storing it clears the previous
// one, so the rows go back to offering "Manter na nuvem".
QCoro::Task<> ConexoesSsh::olharNuvem() {
    QPointer<ConexoesSsh> eu = this;
    // Each look takes the next number. If look 1 is still waiting when look 2 starts, `_olhares`
    // is 2, so the answer of look 1 is dropped however late it arrives and can't overwrite the
    // newer one.
    const quint64 olhar = ++_olhares;
    const terminal_view::ParDaConta par = terminal_view::parDaConta(_sessao);
    const std::optional<ProviderProfile> perfil = _provedores.syncProvider();
    std::optional<Json> resposta;
    if (perfil) {
        try {
            QCoro::Task<QString> lendo = _provedores.keyOf(perfil->id);
            const QString chave = co_await std::move(lendo);
            const ZeViru cliente(perfil->baseUrl, chave, ZeViru::limitePadraoMs);
            QCoro::Task<Json> pedindo = cliente.nuvemSessoes();
            resposta = co_await std::move(pedindo);
        } catch (const std::exception& e) {
            depuracao::escrever(u"[conexoes] sessoes da nuvem falharam: "_s + QString::fromUtf8(e.what()));
        }
    }
    // A later look, or another account, wins.
    if (!eu || eu->_olhares != olhar || terminal_view::parDaConta(eu->_sessao) != par) co_return;
    eu->_sessoesNaNuvem = std::move(resposta);
    eu->_reconstruir();
}

// Goes through provider key, credential search, host dialog and the cloud request in that order,
// since each step feeds the next. A false mesmaConta after an await ends it without a notice.
QCoro::Task<> ConexoesSsh::porNaNuvem(Projeto p) {
    QPointer<ConexoesSsh> eu = this;
    SessaoDaConta* sessao = &_sessao;
    const terminal_view::ParDaConta par = terminal_view::parDaConta(_sessao);
    // Checks the page first, so the session pointer isn't touched once the page is gone. It refers
    // to locals of this coroutine, which stay alive across its awaits.
    const auto mesmaConta = [&eu, sessao, &par] { return eu && terminal_view::parDaConta(*sessao) == par; };
    const std::optional<ProviderProfile> perfil = _provedores.syncProvider();
    if (!perfil) {
        AvisoNoTopo::avisarNoTopo(this, idioma::t(u"Entre na sua conta para o Lumora poder segurar a conexão."_s));
        co_return;
    }
    QCoro::Task<QString> lendo = _provedores.keyOf(perfil->id);
    const QString chave = co_await std::move(lendo);
    if (!mesmaConta()) co_return;
    const ZeViru cliente(perfil->baseUrl, chave, ZeViru::limitePadraoMs);
    QString senhaLocal;
    // Only a terminal connected to this same host, user and port can supply the key's password
    // here; otherwise the search starts with an empty one.
    if (const std::shared_ptr<Terminal> t = Terminais::instance().conectadoEm(p.host, p.usuario, p.porta))
        senhaLocal = t->senhaDaChave.value_or(QString());
    credencial_ssh_nuvem::Buscador buscador = [cliente](QString id) { return chaveDoCofre(cliente, std::move(id)); };
    QCoro::Task<CredencialSshNuvem> localizando =
        credencial_ssh_nuvem::localizarCredencialSshNuvem(std::move(buscador), p, senhaLocal);
    const CredencialSshNuvem credencial = co_await std::move(localizando);
    if (!mesmaConta()) co_return;
    const QString conexao = p.usuario + u'@' + p.host + u':' + QString::number(p.porta);
    QCoro::Task<std::optional<terminal_view::DadosHostNaNuvem>> perguntando =
        terminal_view::perguntarHostNaNuvem(this, conexao, credencial);
    const std::optional<terminal_view::DadosHostNaNuvem> dados = co_await std::move(perguntando);
    if (!dados || !mesmaConta()) co_return;
    bool ok = true;
    try {
        // Registers the connection under the vault reference, the first id that sessaoNaNuvemDe
        // looks for, which is how the row later finds this record.
        QCoro::Task<Json> ligando =
            cliente.nuvemLigar(dados->chavePem, p.referenciaCofreSsh(), p.host, p.porta, QString(), p.usuario);
        co_await std::move(ligando);
    } catch (const std::exception& e) {
        // Only recorded here; the notice and the new look follow after the handler, where C++
        // allows co_await again.
        ok = false;
        depuracao::escrever(u"[conexoes] a nuvem não ligou: "_s + QString::fromUtf8(e.what()));
    }
    if (!mesmaConta()) co_return;
    AvisoNoTopo::avisarNoTopo(eu, ok ? idioma::t(u"Pronto: a nuvem segura esta conexão."_s)
                                     : idioma::t(u"Não foi possível conectar. Revise a configuração."_s));
    // The row's button changes only through this new look: success alone doesn't alter
    // `_sessoesNaNuvem`.
    if (ok) co_await eu->olharNuvem();
}

QCoro::Task<> ConexoesSsh::abrirTerminalNaNuvem(Projeto p) {
    QPointer<ConexoesSsh> eu = this;
    SessaoDaConta* sessao = &_sessao;
    const terminal_view::ParDaConta par = terminal_view::parDaConta(_sessao);
    // The record is a copy, so it stays valid if another look replaces the stored answer while the
    // key is being read.
    const std::optional<Json> registro = _sessoesNaNuvem ? sessaoNaNuvemDe(*_sessoesNaNuvem, p) : std::nullopt;
    if (!registro) {
        AvisoNoTopo::avisarNoTopo(this, idioma::t(u"Não foi possível conectar. Revise a configuração."_s));
        co_return;
    }
    const std::optional<ProviderProfile> perfil = _provedores.syncProvider();
    if (!perfil) {
        AvisoNoTopo::avisarNoTopo(this, idioma::t(u"Entre na sua conta para o Lumora poder segurar a conexão."_s));
        co_return;
    }
    QCoro::Task<QString> lendo = _provedores.keyOf(perfil->id);
    const QString chave = co_await std::move(lendo);
    if (!eu || terminal_view::parDaConta(*sessao) != par) co_return;
    const Json* id = json::campo(*registro, "conexao_id");
    const QString conexaoId = id ? json::formaDeTexto(*id) : p.nome;
    const QString base = perfil->baseUrl;
    const QString titulo = p.usuario + u'@' + p.host;
    // The builder captures values and the session pointer, not the page. The terminal page sits
    // inside the guard, which receives the account pair from the start and a way to read the
    // current one.
    std::function<QWidget*(largura::Painel&)> construir = [sessao, par, base, chave, conexaoId,
                                                           titulo](largura::Painel& painel) -> QWidget* {
        auto* pagina = new terminal_view::NuvemTerminalPage(base, chave, conexaoId, titulo);
        auto* guarda = new terminal_view::SessaoSshDaConta(
            *sessao, [sessao] { return terminal_view::parDaConta(*sessao); }, par, pagina);
        // The close signals may arrive after the panel is gone; the guarded pointer turns them
        // into nothing then.
        QPointer<largura::Painel> fechar(&painel);
        QObject::connect(pagina, &terminal_view::NuvemTerminalPage::fecharPedido, guarda, [fechar] {
            if (fechar) fechar->fechar(std::nullopt);
        });
        QObject::connect(guarda, &terminal_view::SessaoSshDaConta::voltar, guarda, [fechar] {
            if (fechar) fechar->fechar(std::nullopt);
        });
        return guarda;
    };
    const QSize janela = window()->size();
    largura::OpcoesDoPainel opcoes;
    // A 1200 by 700 window gives a panel of 900 by 652. An 800 by 250 window gives 800 by 240,
    // because 250 less 48 falls under the minimum height.
    opcoes.largura = std::min(900, janela.width());
    opcoes.altura = std::max(240, janela.height() - 48);
    auto aberto = largura::abrirPainel(this, std::move(construir), std::move(opcoes));
    co_await std::move(aberto);
    // The session may have changed while the panel was open, so the rows are refreshed from the
    // cloud once it closes.
    if (eu) co_await eu->olharNuvem();
}
