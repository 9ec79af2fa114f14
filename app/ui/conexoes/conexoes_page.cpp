#include "ui/conexoes/conexoes_page.h"

#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/lista/lista_de_conversas.h"
#include "core/app_state/religador/religador.h"
#include "core/app_state/servicos.h"
#include "core/app_state/sincronia/sincronia_da_conta.h"
#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/base/relogio.h"
#include "core/diagnostico/falha_de_sync.h"
#include "core/permissoes/permissoes.h"
#include "core/portas/conta_de_sync.h"
#include "core/projetos/criacao_de_projeto.h"
#include "core/ssh/diario_conexoes.h"
#include "core/tarefas/missao_longa.h"
#include "core/terminal/conexao_automatica.h"
#include "core/terminal/terminal.h"
#include "core/texto/idioma.h"
#include "data/store.h"
#include "equipe/equipe_estado.h"
#include "plataforma/recursos.h"
#include "sync/zu_sync.h"
#include "ui/base/aviso_flutuante.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/componentes.h"
#include "ui/base/conexao_automatica_ui.h"
#include "ui/base/largura.h"
#include "ui/base/navegador.h"
#include "ui/base/tela_no_layout.h"
#include "ui/conexoes/acoes_ssh.h"
#include "ui/conexoes/conexoes_detalhe.h"
#include "ui/equipe/chat_compartilhado_ui.h"
#include "ui/pasta_rede/pasta_rede_page.h"
#include "ui/terminal_view/dialogo_nuvem.h"
#include "ui/terminal_view/formulario_ssh.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTimeZone>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QString t(const QString& s) {
    return idioma::t(s);
}

QString nomeDoEstadoAutomatico(EstadoAutoConexao e) {
    switch (e) {
    case EstadoAutoConexao::desligada:
        return u"desligada"_s;
    case EstadoAutoConexao::conectando:
        return u"conectando"_s;
    case EstadoAutoConexao::conectada:
        return u"conectada"_s;
    case EstadoAutoConexao::aguardando:
        return u"aguardando"_s;
    case EstadoAutoConexao::precisaEntrar:
        return u"precisaEntrar"_s;
    case EstadoAutoConexao::parada:
        return u"parada"_s;
    }
    return {};
}

QString rotuloDaMissao(const QString& estado) {
    if (estado == u"concluida") return u"Concluída"_s;
    if (estado == u"pausada") return u"Pausada"_s;
    if (estado == u"parada") return u"Parada"_s;
    if (estado == u"limiteAtingido") return u"Limite atingido"_s;
    if (estado == u"ativa") return u"Em andamento"_s;
    return u"Tarefa aguardando"_s;
}

QHash<QString, qint64> hashDe(const MapaDeInteiros& m) {
    QHash<QString, qint64> r;
    for (auto i = m.cbegin(); i != m.cend(); ++i)
        r.insert(i.key(), i.value());
    return r;
}

const char* kFalhaDaAcao = "Não foi possível concluir a ação. Tente novamente.";
const char* kRevise = "Não foi possível conectar. Revise a configuração.";

// The cloud host dialog: it says before anything is sent that the key leaves this device and
// that the server can hand it back, and never asks for the key's passphrase.
QCoro::Task<std::optional<QString>> dialogoDaChave(QWidget* contexto, QString titulo,
                                                   CredencialSshNuvem credencial) {
    const std::optional<terminal_view::DadosHostNaNuvem> dados =
        co_await terminal_view::perguntarHostNaNuvem(contexto, std::move(titulo), std::move(credencial));
    if (!dados) co_return std::nullopt;
    co_return dados->chavePem;
}

// The account pair the cloud terminal's guard compares: the signed-in account (none when
// signed out) and the preference "conta_local".
terminal_view::ParDaConta parDoGuarda(const Store& s = servicos::store()) {
    terminal_view::ParDaConta par;
    app_state::ContaDeSync* conta = app_state::contaDeSync();
    if (conta && conta->contaConectada()) par.conta = conta->idDaConta();
    par.contaLocal = s.preferenciasCarregadas() ? s.contaLocal() : QString();
    return par;
}

QCoro::Task<std::optional<QString>> pedirNome(QWidget* controle, QString titulo, QString inicial) {
    std::function<QWidget*(largura::Dropdown&)> construir = [titulo,
                                                             inicial](largura::Dropdown& d) -> QWidget* {
        auto* prompt = new TextoDoLugar(titulo, inicial);
        QObject::connect(prompt, &TextoDoLugar::concluido, prompt,
                         [&d](const QString& texto) { d.fechar(QVariant(texto)); });
        return prompt;
    };
    const std::optional<QVariant> r =
        co_await largura::abrirDropdown(controle, std::move(construir), 340, 260);
    if (!r) co_return std::nullopt;
    co_return r->toString();
}

} // namespace

ServicosDasConexoes ServicosDasConexoes::doSistema() {
    return {};
}

ListaDeConexoes::ListaDeConexoes(ServicosDasConexoes servicos, QWidget* pai)
    : QWidget(pai), _s(servicos), _esteComputador(Projetos::esteAparelho()) {
    setObjectName(u"lista-de-conexoes"_s);
    escolherPasta = [](QWidget* contexto) -> QCoro::Task<std::optional<QString>> {
        const QString pasta = QFileDialog::getExistingDirectory(contexto, t(u"Escolher"_s));
        if (pasta.isEmpty()) co_return std::nullopt;
        co_return pasta;
    };
    perguntarChave = dialogoDaChave;
    pedirTexto = pedirNome;
    pedirNovoProjeto = [this](QWidget* contexto) -> QCoro::Task<std::optional<PedidoDeNovoProjeto>> {
        co_return DialogoDeNovoProjeto::pedir(contexto ? contexto->window() : window(), QDir::homePath(),
                                              escolherPasta);
    };
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    _contaOlhada = app_state::contaDeSync() ? app_state::contaDeSync()->idDaConta() : QString();
    _central = new CentralDeLugares(EntradasDaCentral{}, nullptr, _s.avisos);
    v->addWidget(_central);
    _reconstruir();
}

ListaDeConexoes::~ListaDeConexoes() {
    _parar();
}

void ListaDeConexoes::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (!_iniciada) _iniciar();
}

void ListaDeConexoes::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
}

void ListaDeConexoes::_iniciar() {
    _iniciada = true;
    const auto mudou = [this] { mudouParaTeste(); };
    _escutas << connect(&_s.projetos, &Projetos::mudou, this, mudou)
             << connect(&_s.lista, &ListaDeConversas::mudou, this, mudou)
             << connect(&_s.sessao, &SessaoDaConta::mudou, this, mudou)
             << connect(&_s.permissoes(), &Permissoes::mudou, this, mudou)
             << connect(&_s.missoes, &MissoesLongas::mudou, this, mudou)
             << connect(&_s.diario, &DiarioDeConexoes::mudou, this, mudou);
    if (app_state::ContaDeSync* conta = app_state::contaDeSync()) {
        QPointer<ListaDeConexoes> eu = this;
        _escutas << conta->aoMudarConta([eu] {
            if (eu) eu->mudouParaTeste();
        });
    }
    _programarConsulta();
    assincrono::soltar(olharParaTeste(), u"[conexoes] olhar: "_s);
}

void ListaDeConexoes::_parar() {
    for (const QMetaObject::Connection& c : std::as_const(_escutas))
        disconnect(c);
    _escutas.clear();
    _temporizador.reset();
}

bool ListaDeConexoes::_mostrada() const {
    return _iniciada;
}

ListaDeConexoes::Par ListaDeConexoes::_par() const {
    app_state::ContaDeSync* conta = app_state::contaDeSync();
    return {conta ? conta->idDaConta() : QString(), _s.loja.contaLocal()};
}

void ListaDeConexoes::mudouParaTeste() {
    _programarConsulta();
    const QString conta = _par().conta;
    if (conta != _contaOlhada.value_or(QString())) {
        _contaOlhada = conta;
        _sessoesNaNuvem.clear();
        _salas.clear();
        _estadoDosPcs.clear();
        _pcEscolhido.reset();
        ++_geracaoDoPc;
        assincrono::soltar(olharParaTeste(), u"[conexoes] olhar: "_s);
    }
    _reconstruir();
}

void ListaDeConexoes::_programarConsulta() {
    app_state::ContaDeSync* conta = app_state::contaDeSync();
    if (!conta || !conta->provedorDaSincronia()) {
        _temporizador.reset();
        return;
    }
    if (_temporizador) return;
    _temporizador = std::make_unique<relogio::Temporizador>();
    _temporizador->setRepetir(true);
    connect(_temporizador.get(), &relogio::Temporizador::disparou, this, [this] {
        if (!_olhando) assincrono::soltar(olharParaTeste(), u"[conexoes] olhar: "_s);
    });
    _temporizador->iniciar(intervaloDaConsultaMs);
}

QCoro::Task<std::optional<ZuSync>> ListaDeConexoes::_clienteAgora() const {
    app_state::ContaDeSync* conta = app_state::contaDeSync();
    const std::optional<app_state::PerfilDeSync> perfil = conta ? conta->provedorDaSincronia() : std::nullopt;
    if (!perfil) co_return std::nullopt;
    const QString chave = co_await conta->chaveDoPerfil(perfil->id);
    co_return ZuSync(perfil->baseUrl, chave, ZuSync::limitePadraoMs);
}

QCoro::Task<> ListaDeConexoes::olharParaTeste() {
    QPointer<ListaDeConexoes> eu = this;
    const qint64 n = ++_geracao;
    const QString c = _par().conta;
    _contaOlhada = c;
    _olhando = true;
    _reconstruir();
    assincrono::soltar(_olharEquipe(c, n), u"[conexoes] equipe: "_s);
    try {
        std::optional<ZuSync> cliente = co_await _clienteAgora();
        if (cliente && eu) {
            const Json resposta = co_await cliente->nuvemSessoes();
            QHash<QString, Json> tabela = lugares_trabalho::tabelaDeSessoes(resposta);
            if (eu && eu->_par().conta == c && n == eu->_geracao) {
                eu->_sessoesNaNuvem = std::move(tabela);
                eu->_reconstruir();
            }
        }
    } catch (...) {
        if (eu && n == eu->_geracao && eu->_par().conta == c) eu->_sessoesNaNuvem.clear();
    }
    if (eu && n == eu->_geracao) {
        eu->_olhando = false;
        eu->_reconstruir();
    }
}

QCoro::Task<> ListaDeConexoes::_olharEquipe(QString conta, qint64 geracao) {
    QPointer<ListaDeConexoes> eu = this;
    app_state::ContaDeSync* door = app_state::contaDeSync();
    if (conta.isEmpty() || !door || !door->provedorDaSincronia()) co_return;
    QList<SalaNoPcCompartilhado> salas;
    try {
        const Json resposta =
            co_await EquipeApi::pedir("GET", u"/caixa?espera=0"_s, std::nullopt, limiteDaEquipeMs);
        salas = lugares_trabalho::salasNoPcAutorizadas(resposta);
    } catch (...) {
        salas.clear();
    }
    if (!eu || eu->_par().conta != conta || geracao != eu->_geracao) co_return;
    eu->_salas = salas;
    QSet<QString> vivos;
    for (const SalaNoPcCompartilhado& s : std::as_const(salas))
        vivos.insert(s.lugarId());
    for (auto i = eu->_estadoDosPcs.begin(); i != eu->_estadoDosPcs.end();)
        i = vivos.contains(i.key()) ? std::next(i) : eu->_estadoDosPcs.erase(i);
    eu->_reconstruir();
    if (eu->_pcEscolhido && vivos.contains(*eu->_pcEscolhido))
        assincrono::soltar(eu->verPcEquipeParaTeste(*eu->_pcEscolhido), u"[conexoes] pc: "_s);
}

QCoro::Task<> ListaDeConexoes::verPcEquipeParaTeste(QString lugarId) {
    QPointer<ListaDeConexoes> eu = this;
    _pcEscolhido = lugarId;
    const auto sala =
        std::find_if(_salas.cbegin(), _salas.cend(),
                     [&lugarId](const SalaNoPcCompartilhado& s) { return s.lugarId() == lugarId; });
    if (sala == _salas.cend()) co_return;
    const QString idSala = sala->id;
    const QString conta = _par().conta;
    const qint64 m = ++_geracaoDoPc;
    EstadoDoLugar estado = EstadoDoLugar::desconhecido;
    try {
        const Json r = co_await EquipeApi::pedir("GET", u"/sala/"_s + idSala + u"?limite=1&espera=0"_s,
                                                 std::nullopt, limiteDaEquipeMs);
        const auto s = r.find("sala");
        if (s != r.end() && s->is_object() && s->value("onde", Json()) == "pc")
            estado = s->value("pc_disponivel", Json()) == true ? EstadoDoLugar::conectado
                                                               : EstadoDoLugar::desconectado;
        else
            estado = EstadoDoLugar::desconectado;
    } catch (...) {
        estado = EstadoDoLugar::desconhecido;
    }
    if (!eu || eu->_par().conta != conta || m != eu->_geracaoDoPc) co_return;
    eu->_estadoDosPcs.insert(lugarId, estado);
    eu->_reconstruir();
}

FontesDosLugares ListaDeConexoes::fontes() const {
    FontesDosLugares f;
    Projetos& registro = _s.projetos;
    f.registro = &registro;
    f.recentes = registro.recentes();
    f.conhecidos = registro.conhecidos();
    Store& store = _s.loja;
    if (store.preferenciasCarregadas()) {
        f.projetosEm = hashDe(store.projetosEm());
        f.projetosApagados = hashDe(store.projetosApagados());
        f.pastasChat = store.pastas();
    }
    for (const Conversation& c : _s.lista.conversas())
        f.conversas << ConversaDoLugar{c.id, c.title, c.projeto, c.updatedAt};
    QList<MissaoLonga> missoes = _s.missoes.tudo();
    std::stable_sort(missoes.begin(), missoes.end(), [](const MissaoLonga& a, const MissaoLonga& b) {
        return a.atualizadaEm > b.atualizadaEm;
    });
    for (const MissaoLonga& m : std::as_const(missoes))
        f.missoes << MissaoDoLugar{m.id, m.conversaId, m.projetoId, m.pedido,
                                   QString::fromLatin1(estadoMissaoNome(m.estado))};
    f.sessoesNaNuvem = _sessoesNaNuvem;
    f.salas = _salas;
    f.estadoDosPcs = _estadoDosPcs;
    f.esteComputador = _esteComputador;
    f.situacaoSsh = [terminais = &_s.terminais, diario = &_s.diario, loja = &_s.loja,
                     automatica = &_s.conexaoAutomatica](const Projeto& p) {
        SituacaoSsh s;
        if (const std::shared_ptr<Terminal> t = terminais->terminalEm(p.host, p.usuario, p.porta)) {
            s.conectado = t->conectado();
            s.conectando = t->conectando;
            s.ultimaFalha = t->falha.trimmed();
            if (s.conectado) s.sessaoDesde = t->conectadoDesde;
        }
        const QList<RegistroDeConexao> r =
            diario->registros(lugares_trabalho::destino(p), 1);
        if (!r.isEmpty()) s.ultimoRegistro = r.first().em.toMSecsSinceEpoch();
        s.ultimaConexao = loja->readSshLastConnection(p.host, p.porta, p.usuario);
        if (const auto d = conexao_automatica_ui::destinoAutomaticoDe(p))
            s.automatica = nomeDoEstadoAutomatico(
                automatica->estadoDe(ConexaoAutomatica::chaveDe(*d)));
        return s;
    };
    return f;
}

void ListaDeConexoes::_reconstruir() {
    if (!_central) return;
    _reunidos = lugares_trabalho::reunir(fontes());
    QPointer<ListaDeConexoes> eu = this;
    EntradasDaCentral e;
    e.lugares = _reunidos.lugares;
    e.ponteCelular = _s.ponteCelular;
    e.logosDosModelos = _s.logosDosModelos;
    e.detalheDe = [eu](const LugarDeTrabalho& l) -> QWidget* {
        return eu ? eu->detalheParaTeste(l) : nullptr;
    };
    e.aoAdicionar = [eu](AbaDeLugares aba, QWidget* controle) {
        if (eu) assincrono::soltar(eu->_seguro(eu->adicionarParaTeste(aba, controle)), u"[conexoes] "_s);
    };
    e.aoAgir = [eu](const LugarDeTrabalho& l, AcaoDoLugar a, QWidget* controle) {
        if (eu) assincrono::soltar(eu->_seguro(eu->agirParaTeste(l, a, controle)), u"[conexoes] "_s);
    };
    e.atualizando = _olhando;
    e.aoAtualizar = [eu] {
        if (eu) assincrono::soltar(eu->olharParaTeste(), u"[conexoes] olhar: "_s);
    };
    e.aoSelecionar = [eu](const LugarDeTrabalho& l) {
        if (eu && l.id.startsWith(u"equipe-pc:"_s))
            assincrono::soltar(eu->verPcEquipeParaTeste(l.id), u"[conexoes] pc: "_s);
    };
    e.t = [](const QString& s) { return idioma::t(s); };
    _central->definir(std::move(e));
}

QCoro::Task<> ListaDeConexoes::_seguro(QCoro::Task<> acao) {
    QPointer<ListaDeConexoes> eu = this;
    try {
        co_await std::move(acao);
    } catch (...) {
        depuracao::escrever(u"[conexoes] acao: "_s + depuracao::textoDoErro(std::current_exception()));
        if (eu) eu->_aviso(t(QString::fromUtf8(kFalhaDaAcao)));
    }
}

void ListaDeConexoes::_aviso(const QString& texto) {
    _avisos << texto;
    if (!isVisible()) return;
    AvisoNoTopo::esconderAvisos();
    AvisoNoTopo::avisarNoTopo(this, texto);
}

std::optional<Json> ListaDeConexoes::_sessaoDe(const Projeto& p) const {
    const bool ambigua =
        lugares_trabalho::referenciaAmbigua(p, _sessoesNaNuvem, _s.projetos.referenciaSshAmbigua(p));
    return lugares_trabalho::sessaoDe(p, _sessoesNaNuvem, ambigua);
}

bool ListaDeConexoes::_nuvemLiberada(const Projeto& p) {
    // The registry must still hold this record as it was gathered: a reload (another account)
    // gives records this action did not start from.
    bool mesma = false;
    for (const Projeto& q : _s.projetos.comNome(p.nome))
        if (q.toJson() == p.toJson()) mesma = true;
    if (!mesma) {
        _aviso(t(u"A conta mudou durante a conexão. Conecte novamente."_s));
        return false;
    }
    if (lugares_trabalho::referenciaAmbigua(p, _sessoesNaNuvem, _s.projetos.referenciaSshAmbigua(p))) {
        _aviso(t(u"A referência desta conexão é ambígua. O acesso pela nuvem foi bloqueado."_s));
        return false;
    }
    return true;
}

QWidget* ListaDeConexoes::detalheParaTeste(const LugarDeTrabalho& lugar) {
    QPointer<ListaDeConexoes> eu = this;
    const std::optional<Projeto> P = _reunidos.projetoDoLugar.contains(lugar.id)
                                         ? std::optional<Projeto>(_reunidos.projetoDoLugar.value(lugar.id))
                                         : std::nullopt;
    const std::optional<QString> F = _reunidos.pastaDoLugar.contains(lugar.id)
                                         ? std::optional<QString>(_reunidos.pastaDoLugar.value(lugar.id))
                                         : std::nullopt;
    const QString N = P ? P->nome : F.value_or(QString());
    QList<SalaNoPcCompartilhado> R;
    for (const SalaNoPcCompartilhado& s : std::as_const(_salas))
        if (s.lugarId() == lugar.id) R << s;
    const std::shared_ptr<Terminal> T =
        P && P->remoto() ? _s.terminais.terminalEm(P->host, P->usuario, P->porta) : nullptr;
    const FontesDosLugares f = fontes();

    EntradasDoDetalhe d;
    d.lugar = lugar;
    d.t = [](const QString& s) { return idioma::t(s); };
    d.fatos << qMakePair(u"Tipo"_s, t(lugares_trabalho::rotuloDoTipo(lugar.tipo)));
    if (P && !_s.projetos.porNomeUnico(N))
        d.fatos << qMakePair(u"Conversas / tarefas longas"_s,
                             t(u"Há lugares com o mesmo nome. Abra Conexões e selecione o destino."_s));
    if (P && P->remoto())
        d.fatos << qMakePair(u"Autenticação"_s,
                             t(P->chave.isEmpty() ? u"Senha ou chave protegida"_s : u"Chave SSH"_s));
    d.fatos << qMakePair(u"Desde"_s,
                         lugar.desde ? lugares_trabalho::momentoLocal(*lugar.desde) : t(u"Não disponível"_s));
    d.fatos << qMakePair(
        u"Último handshake"_s,
        T && T->duracaoDaConexaoMs
            ? idioma::t(u"{n} ms"_s).replace(u"{n}"_s, QString::number(*T->duracaoDaConexaoMs))
            : t(u"Não disponível"_s));
    d.fatos << qMakePair(u"SO / CPU / RAM"_s, t(u"Não informado pelo host"_s));
    if (P && _testes.contains(P->identidadeNoCatalogo()))
        d.fatos << qMakePair(u"Último teste"_s, _testes.value(P->identidadeNoCatalogo()));

    const auto abrirConversa = [eu](const QString& id) {
        return [eu, id] {
            if (!eu) return;
            assincrono::soltar(
                [](QPointer<ListaDeConexoes> eu, QString id) -> QCoro::Task<> {
                    if (!eu) co_return;
                    ConversaAberta& aberta = eu->_s.conversaAberta;
                    co_await aberta.abrirConversa(id);
                    if (eu) eu->_irAoChat();
                }(eu, id),
                u"[conexoes] abrir: "_s);
        };
    };
    if (!R.isEmpty()) {
        // Each room opens in its shared AI chat.
        for (const SalaNoPcCompartilhado& s : std::as_const(R)) {
            const QString sala = s.id;
            d.conversas << AtividadeDoLugar{s.nome, t(u"IA compartilhada pela equipe"_s), [eu, sala] {
                                                if (!eu) return;
                                                assincrono::soltar(eu->_seguro(eu->_abrirSala(sala)),
                                                                   u"[conexoes] sala: "_s);
                                            }};
        }
    } else {
        QList<ConversaDoLugar> cs;
        if (P)
            cs = lugares_trabalho::chatsDe(f, *P);
        else {
            for (const ConversaDoLugar& c : std::as_const(f.conversas))
                if (c.projeto == N) cs << c;
            std::stable_sort(cs.begin(), cs.end(), [](const ConversaDoLugar& a, const ConversaDoLugar& b) {
                return a.atualizadaEm > b.atualizadaEm;
            });
        }
        for (const ConversaDoLugar& c : std::as_const(cs))
            d.conversas << AtividadeDoLugar{
                c.titulo.isEmpty() ? t(u"Sem título"_s) : c.titulo,
                lugares_trabalho::momentoLocal(QDateTime::fromMSecsSinceEpoch(c.atualizadaEm)),
                abrirConversa(c.id)};
        for (const MissaoDoLugar& m : lugares_trabalho::tarefasDe(f, N, P))
            d.tarefas << AtividadeDoLugar{m.pedido, t(rotuloDaMissao(m.estado)), abrirConversa(m.conversaId)};
    }
    if (P && P->remoto())
        d.eventos = _s.diario.registros(lugares_trabalho::destino(*P), 200);
    Permissoes& permissoes = _s.permissoes();
    const bool cercaLigada = permissoes.cercaLigada(Zona{});
    if (P && !P->remoto() && !P->naRede() && cercaLigada) d.pastas = permissoes.pastas(Zona{});
    if (P && (P->remoto() || P->naRede()))
        d.cerca =
            u"Aqui, o que pode ser lido ou alterado depende das permissões da sua conta no servidor. As pastas que você liberou neste computador não valem lá."_s;
    else
        d.cerca = cercaLigada ? u"Cerca local ativa. Só estas pastas estão liberadas."_s
                              : u"Sem cerca local adicional. As permissões do sistema continuam valendo."_s;
    d.historicoFalhou = _s.diario.falhou();

    const tema::Cores& c = tema::atual().cores();
    const auto agir = [eu, lugar](AcaoDoLugar a, QWidget* controle, bool seguro) {
        if (!eu) return;
        QCoro::Task<> tarefa = eu->agirParaTeste(lugar, a, controle);
        if (seguro)
            assincrono::soltar(eu->_seguro(std::move(tarefa)), u"[conexoes] "_s);
        else
            assincrono::soltar(std::move(tarefa), u"[conexoes] "_s);
    };
    if (P && P->remoto()) {
        const bool ligado = lugar.estado == EstadoDoLugar::conectado;
        auto* b = componentes::botao(t(ligado ? u"Desconectar"_s : u"Conectar"_s), "preenchido");
        b->setObjectName(u"acao-conectar"_s);
        b->setIcon(recursos::iconeDaInterface(ligado ? u"link_quebrado"_s : u"link"_s, c.naPrimaria));
        b->setEnabled(lugar.estado != EstadoDoLugar::conectando);
        QObject::connect(b, &QPushButton::clicked, b, [agir, ligado, b] {
            agir(ligado ? AcaoDoLugar::desconectar : AcaoDoLugar::conectar, b, false);
        });
        d.acoes << b;
    }
    if (const auto destino = conexao_automatica_ui::destinoAutomaticoDe(P))
        d.acoes << new InterruptorConexaoAutomatica(*destino);
    auto* conversa =
        componentes::botao(t(R.isEmpty() ? u"Nova conversa"_s : u"Abrir conversa compartilhada"_s));
    conversa->setObjectName(u"acao-conversa"_s);
    conversa->setIcon(recursos::iconeDaInterface(u"conversa"_s, c.primaria));
    QObject::connect(conversa, &QPushButton::clicked, conversa,
                     [agir, conversa] { agir(AcaoDoLugar::conversa, conversa, true); });
    d.acoes << conversa;
    // A session the account's cloud keeps open has its terminal too: the cloud terminal,
    // attached as "Conectar" attaches it.
    const std::optional<Json> S = P && P->remoto() ? _sessaoDe(*P) : std::nullopt;
    const bool ligadaNaNuvem = S && S->value("estado", std::string()) == "ligada";
    if ((T && T->conectado()) || ligadaNaNuvem) {
        auto* terminal = componentes::botao(t(u"Abrir terminal"_s));
        terminal->setObjectName(u"acao-terminal"_s);
        SessaoDaConta* sessao = &_s.sessao;
        const Terminais* terminais = &_s.terminais;
        if (T && T->conectado())
            QObject::connect(terminal, &QPushButton::clicked, terminal, [terminal, T, sessao, terminais] {
                assincrono::soltar(conexoes_ssh::abrirTerminalEmPainel(terminal, T, *sessao, *terminais),
                                   u"[conexoes] terminal: "_s);
            });
        else
            QObject::connect(terminal, &QPushButton::clicked, terminal,
                             [agir, terminal] { agir(AcaoDoLugar::conectar, terminal, true); });
        d.acoes << terminal;
    }
    if (P && P->remoto()) {
        const bool naNuvem = projeto::hospedadoNaNuvem(*P);
        auto* nuvem = componentes::botao(t(naNuvem ? u"Tirar da nuvem"_s : u"Lumora segura na nuvem"_s));
        nuvem->setObjectName(u"acao-nuvem"_s);
        const Projeto p = *P;
        QObject::connect(nuvem, &QPushButton::clicked, nuvem, [eu, p, naNuvem] {
            if (!eu) return;
            if (naNuvem)
                assincrono::soltar(eu->_seguro([](QPointer<ListaDeConexoes> eu, Projeto p) -> QCoro::Task<> {
                    if (eu) co_await eu->tirarDaNuvemParaTeste(p);
                }(eu, p)),
                                   u"[conexoes] "_s);
            else
                assincrono::soltar(eu->_seguro(eu->porNaNuvemParaTeste(p)), u"[conexoes] "_s);
        });
        d.acoes << nuvem;
        // The stored credentials tried without keeping the connection; its line shows
        // under "Último teste".
        auto* testar = componentes::botao(t(u"Testar"_s));
        testar->setObjectName(u"acao-testar"_s);
        testar->setEnabled(!_testando.contains(p.identidadeNoCatalogo()));
        QObject::connect(testar, &QPushButton::clicked, testar, [eu, p] {
            if (eu) assincrono::soltar(eu->_seguro(eu->testarParaTeste(p)), u"[conexoes] testar: "_s);
        });
        d.acoes << testar;
    }
    return new DetalheDoLugar(std::move(d));
}

QCoro::Task<> ListaDeConexoes::agirParaTeste(LugarDeTrabalho lugar, AcaoDoLugar acao, QWidget* controle) {
    QPointer<ListaDeConexoes> eu = this;
    QPointer<QWidget> alvo = controle;
    const std::optional<Projeto> P = _reunidos.projetoDoLugar.contains(lugar.id)
                                         ? std::optional<Projeto>(_reunidos.projetoDoLugar.value(lugar.id))
                                         : std::nullopt;
    const std::optional<QString> F = _reunidos.pastaDoLugar.contains(lugar.id)
                                         ? std::optional<QString>(_reunidos.pastaDoLugar.value(lugar.id))
                                         : std::nullopt;
    switch (acao) {
    case AcaoDoLugar::conectar: {
        if (!P) break;
        const std::optional<Json> s = _sessaoDe(*P);
        if (s && s->value("estado", std::string()) == "ligada")
            co_await _anexar(*P, *s);
        else
            co_await _conectar(*P);
        break;
    }
    case AcaoDoLugar::desconectar:
        if (!P) break;
        if (projeto::hospedadoNaNuvem(*P)) {
            co_await tirarDaNuvemParaTeste(*P);
        } else if (const std::shared_ptr<Terminal> t =
                       _s.terminais.terminalEm(P->host, P->usuario, P->porta)) {
            co_await t->desconectar();
        }
        break;
    case AcaoDoLugar::conversa: {
        const auto sala =
            std::find_if(_salas.cbegin(), _salas.cend(),
                         [&lugar](const SalaNoPcCompartilhado& s) { return s.lugarId() == lugar.id; });
        if (sala != _salas.cend()) {
            const QString idSala = sala->id;
            co_await _abrirSala(idSala);
            break;
        }
        if (P && !_s.projetos.daquiMesmo(*P)) {
            _aviso(t(u"Esta pasta pertence a outro aparelho."_s));
            break;
        }
        if (P && !_s.projetos.porNomeUnico(P->nome)) {
            _aviso(t(u"Há lugares com o mesmo nome. Abra Conexões e selecione o destino."_s));
            break;
        }
        ConversaAberta& aberta = _s.conversaAberta;
        co_await aberta.novaConversa(P ? P->nome : F.value_or(QString()));
        if (eu) eu->_irAoChat();
        break;
    }
    case AcaoDoLugar::editar:
    case AcaoDoLugar::duplicar:
        if (P && alvo) co_await _novoSsh(alvo, P);
        break;
    case AcaoDoLugar::renomear: {
        if (!P || !alvo) break;
        const std::optional<QString> texto =
            co_await pedirTexto(alvo, u"Renomear esta conexão"_s, P->apelido);
        if (!texto || !eu) break;
        co_await _s.projetos.renomearConexao(*P, *texto);
        if (eu) co_await eu->_s.sincronia.sincronizarEspaco();
        break;
    }
    case AcaoDoLugar::remover:
        if (P)
            co_await _excluir(*P);
        else if (F)
            _aviso(t(u"Gerencie esta pasta na lista de conversas."_s));
        break;
    }
    if (eu) eu->_reconstruir();
}

QCoro::Task<> ListaDeConexoes::_conectar(Projeto p) {
    QPointer<ListaDeConexoes> eu = this;
    // The open conversation's connection when that conversation works in this very place.
    std::optional<QString> conversa;
    if (const std::optional<Conversation>& aberta = _s.conversaAberta.atual();
        aberta && aberta->projeto == p.nome)
        if (const std::optional<Projeto> unico = _s.projetos.porNomeUnico(p.nome);
            unico && unico->identidadeNoCatalogo() == p.identidadeNoCatalogo())
            conversa = aberta->id;
    const Servidor servidor = conexoes_ssh::servidorDe(p);
    const std::shared_ptr<Terminal> terminal = _s.terminais.de(conversa.value_or(QString()));
    SessaoDaConta& sessao = _s.sessao;
    bool conectou = false;
    if (!conversa) {
        terminal_view::OpcoesDoFormularioSsh opcoes;
        opcoes.lateral = true;
        opcoes.pre = servidor;
        conectou = co_await terminal_view::conectarSsh(this, terminal, std::move(opcoes), sessao);
    } else {
        auto conectando = _s.religador.conectarProjetoRemoto(
            *conversa, p.nome, OpcoesDoProjetoRemoto{false, true, p.identidadeNoCatalogo()});
        conectou = co_await std::move(conectando);
    }
    if (!eu) co_return;
    if (!conectou && conversa && eu->isVisible()) {
        // The terminal's own reason, else the credential it did not find; the form mends it.
        const QString falha = terminal ? terminal->falha.trimmed() : QString();
        const QString texto = falha.isEmpty()
                                  ? t(u"Não encontrei uma credencial SSH configurada para esta conexão."_s)
                                  : t(falha);
        AcaoDoAviso acao;
        acao.rotulo = t(u"Corrigir credencial"_s);
        acao.aoAgir = [eu, terminal, servidor] {
            if (!eu) return;
            terminal_view::OpcoesDoFormularioSsh opcoes;
            opcoes.pre = servidor;
            assincrono::soltar(terminal_view::conectarSsh(eu, terminal, std::move(opcoes), eu->_s.sessao),
                               u"[conexoes] credencial: "_s);
        };
        AvisoNoTopo::esconderAvisos();
        AvisoNoTopo::avisarNoTopo(eu, avisoFlutuante(eu, std::move(acao), texto));
    }
    if (eu) eu->_reconstruir();
}

QCoro::Task<> ListaDeConexoes::_anexar(Projeto p, Json sessao) {
    QPointer<ListaDeConexoes> eu = this;
    const Par par = _par();
    const terminal_view::ParDaConta guarda = parDoGuarda();
    if (!_nuvemLiberada(p)) co_return;
    if (!lugares_trabalho::sessaoSshDoDestino(sessao, p.host, p.porta, p.usuario)) {
        _aviso(t(QString::fromUtf8(kRevise)));
        co_return;
    }
    app_state::ContaDeSync* conta = app_state::contaDeSync();
    const std::optional<app_state::PerfilDeSync> perfil = conta ? conta->provedorDaSincronia() : std::nullopt;
    if (!perfil) {
        co_await _conectar(p);
        co_return;
    }
    QString chave;
    try {
        chave = co_await conta->chaveDoPerfil(perfil->id);
    } catch (const CofreIndisponivel&) {
        // No cloud terminal is opened without the account key.
        if (eu && eu->_par() == par) eu->_aviso(falha_de_sync::fraseDoCofreQueNaoRespondeu());
        co_return;
    }
    if (!eu || eu->_par() != par) co_return;
    const Json* id = json::campo(sessao, "conexao_id");
    conexoes_ssh::TerminalNaNuvem destino{perfil->baseUrl, chave, id ? json::formaDeTexto(*id) : p.nome,
                                          p.usuario + u'@' + p.host};
    // The guard compares the pair at each account change, with the store of that moment.
    co_await conexoes_ssh::abrirTerminalNaNuvem(eu, eu->_s.sessao, [] { return parDoGuarda(); }, guarda,
                                                std::move(destino));
    if (eu && eu->_mostrada()) co_await eu->olharParaTeste();
}

QCoro::Task<> ListaDeConexoes::testarParaTeste(Projeto p) {
    QPointer<ListaDeConexoes> eu = this;
    const QString nome = p.identidadeNoCatalogo();
    _testes.insert(nome, t(u"Testando…"_s));
    _testando.insert(nome);
    _reconstruir();
    std::optional<QString> falha;
    try {
        falha = co_await conexoes_ssh::testar(p, _s.loja);
    } catch (...) {
        // `_seguro` tells of the failure; the line does not stay at "Testando…".
        if (eu) {
            eu->_testando.remove(nome);
            eu->_testes.remove(nome);
            eu->_reconstruir();
        }
        throw;
    }
    if (!eu) co_return;
    eu->_testando.remove(nome);
    eu->_testes.insert(nome, falha ? *falha : u"✓ "_s + t(u"Conexão certa. Pode conectar."_s));
    eu->_reconstruir();
}

QCoro::Task<> ListaDeConexoes::_novoSsh(QWidget* controle, std::optional<Projeto> pre) {
    QPointer<ListaDeConexoes> eu = this;
    SessaoDaConta& sessao = _s.sessao;
    const bool ok = co_await conexoes_ssh::novaConexao(controle, std::move(pre), sessao, _s.terminais);
    if (ok && eu) eu->_reconstruir();
}

QCoro::Task<> ListaDeConexoes::_excluir(Projeto p) {
    QPointer<ListaDeConexoes> eu = this;
    if (!co_await conexoes_ssh::confirmarExclusao(this)) co_return;
    if (!eu) co_return;
    if (projeto::hospedadoNaNuvem(p)) {
        const bool tirou = co_await tirarDaNuvemParaTeste(p, true);
        if (!eu) co_return;
        if (!tirou) {
            _aviso(t(QString::fromUtf8(kFalhaDaAcao)));
            co_return;
        }
    }
    ListaDeConversas& lista = _s.lista;
    if (p.remoto()) co_await conexoes_ssh::esquecerCredencialSeSozinha(p, _s.projetos);
    co_await lista.esquecerConexao(p);
    if (eu) eu->_reconstruir();
}

QCoro::Task<> ListaDeConexoes::porNaNuvemParaTeste(Projeto p) {
    QPointer<ListaDeConexoes> eu = this;
    const Par par = _par();
    if (!_nuvemLiberada(p)) co_return;
    std::optional<ZuSync> cliente = co_await _clienteAgora();
    if (!eu || eu->_par() != par) co_return;
    if (!cliente) {
        _aviso(t(u"Entre na sua conta para o Lumora poder segurar a conexão."_s));
        co_return;
    }
    const ZuSync zv = *cliente;
    credencial_ssh_nuvem::Buscador buscador = [zv](QString id) { return zv.nuvemChave(std::move(id)); };
    // The passphrase stays on this device: it is never offered to the account server.
    const CredencialSshNuvem credencial =
        co_await credencial_ssh_nuvem::localizarCredencialSshNuvem(_s.loja, buscador, p, QString());
    if (!eu || eu->_par() != par) co_return;
    const QString titulo = p.usuario + u'@' + p.host + u':' + QString::number(p.porta);
    const std::optional<QString> chave = co_await eu->perguntarChave(eu, titulo, credencial);
    if (!chave || !eu || eu->_par() != par) co_return;
    try {
        co_await zv.nuvemLigar(*chave, p.referenciaCofreSsh(), p.host, p.porta, QString(), p.usuario);
        if (!eu || eu->_par() != par) co_return;
        co_await eu->_trocarDono(p, u"lumora"_s);
        if (!eu) co_return;
        eu->_aviso(t(u"Pronto: a nuvem segura esta conexão."_s));
        co_await eu->olharParaTeste();
    } catch (...) {
        if (eu) eu->_aviso(t(QString::fromUtf8(kRevise)));
    }
}

QCoro::Task<bool> ListaDeConexoes::tirarDaNuvemParaTeste(Projeto p, bool calado) {
    QPointer<ListaDeConexoes> eu = this;
    const Par par = _par();
    if (!_nuvemLiberada(p)) co_return false;
    if (!_sessaoDe(p)) {
        co_await olharParaTeste();
        if (!eu || eu->_par() != par) co_return false;
    }
    if (!eu->_nuvemLiberada(p)) co_return false;
    const std::optional<Json> s = eu->_sessaoDe(p);
    if (!s) {
        if (!calado) eu->_aviso(t(QString::fromUtf8(kRevise)));
        co_return false;
    }
    std::optional<ZuSync> cliente = co_await eu->_clienteAgora();
    if (!eu || !cliente || eu->_par() != par) co_return false;
    try {
        co_await cliente->nuvemDesligar(json::formaDeTexto(s->value("conexao_id", Json())));
    } catch (...) {
        if (eu && !calado) eu->_aviso(t(QString::fromUtf8(kRevise)));
        co_return false;
    }
    if (!eu || eu->_par() != par) co_return false;
    co_await eu->_trocarDono(p, eu->_esteComputador);
    if (!eu) co_return false;
    if (!calado) eu->_aviso(t(u"A conexão voltou a ser deste aparelho, e a chave saiu do servidor."_s));
    co_await eu->olharParaTeste();
    co_return true;
}

QCoro::Task<> ListaDeConexoes::_trocarDono(Projeto p, QString dono) {
    QPointer<ListaDeConexoes> eu = this;
    Json j = p.toJson();
    j["dono"] = dono.toStdString();
    co_await _s.projetos.registrarSemAbrir(Projeto::fromJson(j));
    if (!eu) co_return;
    SincroniaDaConta& sincronia = eu->_s.sincronia;
    co_await sincronia.sincronizarEspaco();
    if (eu) eu->_reconstruir();
}

QCoro::Task<> ListaDeConexoes::adicionarParaTeste(AbaDeLugares aba, QWidget* contexto) {
    QPointer<ListaDeConexoes> eu = this;
    QPointer<QWidget> alvo = contexto;
    switch (aba) {
    case AbaDeLugares::ssh:
        co_await _novoSsh(contexto ? contexto : this, std::nullopt);
        break;
    case AbaDeLugares::projetos:
        co_await _criarProjeto(contexto ? contexto : this);
        break;
    case AbaDeLugares::pastas:
        co_await _abrirPasta();
        break;
    case AbaDeLugares::compartilhadas: {
        const std::optional<Projeto> p =
            co_await pasta_rede_page::abrirPastaDeOutroAparelho(contexto ? contexto : this);
        if (p && eu) co_await _s.projetos.registrarSemAbrir(*p);
        if (eu) eu->_reconstruir();
        break;
    }
    case AbaDeLugares::todas: {
        if (!alvo) break;
        const QList<std::pair<QString, int>> entradas{
            {u"Nova pasta de conversas"_s, -1},
            {u"Adicionar servidor SSH"_s, int(AbaDeLugares::ssh)},
            {u"Criar projeto"_s, int(AbaDeLugares::projetos)},
            {u"Abrir pasta"_s, int(AbaDeLugares::pastas)},
            {u"Conectar a um PC compartilhado"_s, int(AbaDeLugares::compartilhadas)}};
        std::function<QWidget*(largura::Dropdown&)> construir = [entradas](largura::Dropdown& d) -> QWidget* {
            auto* caixa = new QWidget;
            caixa->setObjectName(u"menu-adicionar"_s);
            auto* v = new QVBoxLayout(caixa);
            v->setContentsMargins(tema::espaco::p, tema::espaco::p, tema::espaco::p, tema::espaco::p);
            for (const auto& [rotulo, valor] : entradas) {
                auto* b = componentes::botao(t(rotulo));
                b->setObjectName(u"adicionar-"_s + QString::number(valor));
                b->setStyleSheet(u"text-align: left;"_s);
                const int v2 = valor;
                QObject::connect(b, &QPushButton::clicked, b, [&d, v2] { d.fechar(QVariant(v2)); });
                v->addWidget(b);
            }
            return caixa;
        };
        const std::optional<QVariant> escolha =
            co_await largura::abrirDropdown(alvo, std::move(construir), 300, 320);
        if (!escolha || !eu) break;
        const int valor = escolha->toInt();
        if (valor < 0)
            co_await eu->_seguro(eu->novaPastaParaTeste(alvo ? alvo.data() : eu.data()));
        else
            co_await eu->_seguro(eu->adicionarParaTeste(AbaDeLugares(valor), alvo ? alvo.data() : eu.data()));
        break;
    }
    }
}

QCoro::Task<> ListaDeConexoes::_abrirPasta() {
    QPointer<ListaDeConexoes> eu = this;
    const std::optional<QString> pasta = co_await escolherPasta(this);
    if (!pasta || !eu) co_return;
    QString caminho = *pasta;
    while (caminho.size() > 1 && caminho.endsWith(u'/'))
        caminho.chop(1);
    Projeto p;
    p.nome = caminho.section(u'/', -1);
    p.caminho = caminho;
    p.onde = u"local"_s;
    p.porta = 22;
    p.dono = _esteComputador;
    co_await _s.projetos.registrarSemAbrir(p);
    if (eu) eu->_reconstruir();
}

QCoro::Task<> ListaDeConexoes::_criarProjeto(QWidget* contexto) {
    QPointer<ListaDeConexoes> eu = this;
    if (!pedirNovoProjeto) co_return;
    const std::optional<PedidoDeNovoProjeto> pedido = co_await pedirNovoProjeto(contexto);
    if (!pedido || !eu) co_return;
    const criacao_de_projeto::ResultadoDaCriacao feito =
        co_await criacao_de_projeto::criar(pedido->pai, pedido->nome, pedido->git);
    if (!eu) co_return;
    if (feito.caminho.isEmpty()) {
        _aviso(feito.erro);
        co_return;
    }
    Projeto p;
    p.nome = QFileInfo(feito.caminho).fileName();
    p.caminho = feito.caminho;
    p.onde = u"local"_s;
    p.porta = 22;
    p.dono = _esteComputador;
    co_await _s.projetos.registrarSemAbrir(p);
    if (!eu) co_return;
    _aviso(!feito.avisoDoGit.isEmpty() ? feito.avisoDoGit
                                       : t(u"Projeto criado: {x}"_s).replace(u"{x}"_s, p.nome));
    _reconstruir();
}

QCoro::Task<> ListaDeConexoes::novaPastaParaTeste(QWidget* contexto) {
    QPointer<ListaDeConexoes> eu = this;
    const std::optional<QString> nome =
        co_await pedirTexto(contexto, u"Nova pasta de conversas"_s, QString());
    if (!eu) co_return;
    if (nome && !nome->trimmed().isEmpty()) {
        ListaDeConversas& lista = _s.lista;
        co_await lista.criarPasta(nome->trimmed());
    }
    if (eu) eu->_reconstruir();
}

QCoro::Task<> ListaDeConexoes::_abrirSala(QString sala) {
    auto abrindo =
        chat_compartilhado_ui::abrirChatCompartilhado(this, sala, {_s.sessao, _s.conversaAberta, _s.lista});
    co_await std::move(abrindo);
}

void ListaDeConexoes::_irAoChat() {
    if (!isVisible()) return;
    _s.telas.fechar();
    if (Navegador* nav = Navegador::atual()) nav->voltarAoInicio();
}

// ---- The page

ConexoesCentralPage::ConexoesCentralPage(bool embutida, ServicosDasConexoes servicos, QWidget* pai)
    : QWidget(pai), _embutida(embutida) {
    setObjectName(u"conexoes-central"_s);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    _lista = new ListaDeConexoes(servicos);
    v->addWidget(_lista, 1);
}

void ConexoesCentralPage::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (!_cabeca) _moldura();
}

void ConexoesCentralPage::_moldura() {
    auto* v = static_cast<QVBoxLayout*>(layout());
    const tema::Cores& c = tema::atual().cores();
    if (largura::embutidaComMoldura(this, _embutida)) {
        // Bold and large, as the page title it stands for.
        auto* titulo = componentes::textoSimples(t(u"Conexões"_s), 22.0, c.naSuperficie, true);
        titulo->setContentsMargins(tema::espaco::g, tema::espaco::g, tema::espaco::g, 0);
        _cabeca = titulo;
    } else {
        // A page pushed above another (a narrow window) goes back; the first page of the
        // screen area beside the rail is closed from the rail.
        QToolButton* voltar = nullptr;
        if (auto* nav = qobject_cast<Navegador*>(parentWidget()); nav && nav->indexOf(this) > 0) {
            voltar = componentes::botaoDeIcone(u"voltar"_s, t(u"Voltar"_s));
            voltar->setObjectName(u"conexoes-voltar"_s);
            connect(voltar, &QToolButton::clicked, this, [this] {
                if (auto* n = qobject_cast<Navegador*>(parentWidget())) n->retirar(this);
            });
        }
        _cabeca = componentes::barraDePagina(voltar, t(u"Conexões"_s));
    }
    _cabeca->setObjectName(u"conexoes-cabeca"_s);
    v->insertWidget(0, _cabeca);
}
