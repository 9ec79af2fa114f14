// The work place of a turn, prepared after the placeholder and before the first model
// call: the plan-mode admission, the named project and whether it is on this computer,
// safe mode's isolated area or the direct-edit mark of the execution record, the
// instruction files, the engine routes the turn may use and the results its journal
// already holds; a worker's parallel area is admitted here; the project map and, in plan mode,
// the project's rule files; the turn's command checkpoint scope (what the AI's commands
// change comes into the turn's checkpoint); the project memory session of a code turn and the
// memory context the model reads as project instructions (the guides then lose their
// managed block). Account memory waits for its service.

#include "core/app_state/ajustes/ajustes_da_conversa.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/provedores/provedores.h"
#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/servicos.h"
#include "core/app_state/turno/memoria_do_turno.h"
#include "core/app_state/turno/motor_do_turno.h"
#include "core/app_state/turno/oferta_de_ferramentas.h"
#include "core/app_state/turno/pedido_da_rota.h"
#include "core/app_state/turno/sessoes_do_turno.h"
#include "core/app_state/turno/turno.h"
#include "core/base/depuracao.h"
#include "core/base/erros.h"
#include "core/base/espera_com_prazo.h"
#include "core/checkpoints/checkpoint_runtime.h"
#include "core/checkpoints/checkpoints_comandos.h"
#include "core/ferramentas/ferramentas.h"
#include "core/ferramentas/regras_do_plano.h"
#include "core/indice/inteligencia_projeto.h"
#include "core/indice/mencoes_do_projeto.h"
#include "core/isolamento/isolamento_git.h"
#include "core/nucleo/cerca.h"
#include "core/permissoes/contexto_de_edicao.h"
#include "core/permissoes/permissoes.h"
#include "core/projetos/casa_lumora.h"
#include "core/registros/ids.h"
#include "core/tarefas/retomada_duravel.h"
#include "core/tarefas/tarefas.h"
#include "core/texto/idioma.h"
#include "core/turno/conclusao_tarefa.h"
#include "core/turno/fallback_motor.h"
#include "data/db.h"
#include "llm/perfis_agente.h"
#include "runtime_oficial/runtime_oficial.h"

#include <QCoro/QCoroFuture>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent>

namespace {

// The stable identity of a project, empty for none; two absent projects are the same.
QString identidadeDe(const std::optional<Projeto>& p) {
    return p ? perfis_agente::identidadeEstavelPerfilProjeto(*p) : QString();
}

} // namespace

std::shared_ptr<CheckpointRuntimeDoTurno> MotorDoTurno::_checkpointDeRuntime(std::shared_ptr<Turno> t) {
    const std::weak_ptr<Turno> fraco = t;
    auto turno = [fraco] {
        const std::shared_ptr<Turno> vivo = fraco.lock();
        if (!vivo) throw ErroDeEstado(QStringLiteral("checkpoint_identity_changed"));
        return vivo;
    };
    auto runtime = std::make_shared<CheckpointRuntimeDoTurno>();
    runtime->turnoId = t->placeholder->id;
    runtime->conversa = t->conversa.id;
    runtime->validar = [turno] {
        const std::shared_ptr<Turno> vivo = turno();
        app_state::conferirIdentidadeDoCheckpoint(*vivo);
        ContextoDeEdicao::conferir(vivo->zona);
    };
    runtime->atual = [turno] { return turno()->checkpoint; };
    // Stored in the answer's task record and saved at once, as a tool's change is at the end.
    runtime->registrar = [this, turno](CheckpointDoTurno c) -> QCoro::Task<> {
        const std::shared_ptr<Turno> vivo = turno();
        vivo->checkpoint = c;
        if (!vivo->placeholder) co_return;
        Message& m = *vivo->placeholder;
        // The first change opens the answer's record, as a file tool's does (for protection:
        // a command's change is no edit the completion audit asks about).
        if (!m.execucao)
            m.execucao =
                ConclusaoDeterministica::iniciarPorAlteracao(app_state::nowMs(), vivo->textoDoPedido, true);
        m.execucao->definir("checkpoint", c.paraJson());
        co_await _sessoesDoTurno().persistirMensagemAgora(vivo->sessao, m);
        _sessoesDoTurno().agendarPintura(vivo->sessao);
    };
    return runtime;
}

void MotorDoTurno::_abrirEscopoDeComandos(std::shared_ptr<Turno> t) {
    const std::weak_ptr<Turno> fraco = t;
    auto turno = [fraco] {
        const std::shared_ptr<Turno> vivo = fraco.lock();
        if (!vivo) throw ErroDeEstado(QStringLiteral("checkpoint_identity_changed"));
        return vivo;
    };
    const std::shared_ptr<CheckpointRuntimeDoTurno> runtime = _checkpointDeRuntime(t);

    // The project memory session's scope: its account and generation, and its validity in
    // every check (through the turn's identity check).
    std::shared_ptr<EscopoCheckpointComando> escopo =
        t->sessaoMemoria->escopoDeComandos(t->placeholder->id, true);
    escopo->projeto = *t->projetoEfetivo;
    escopo->zona = t->zona;
    escopo->validar = [turno] { app_state::conferirIdentidadeDoCheckpoint(*turno()); };
    escopo->permitido = [fraco, daSessao = escopo->permitido] { return !fraco.expired() && daSessao(); };
    escopo->aoCapturar = [runtime](QList<AlteracaoArquivoRuntime> alteracoes) {
        return runtime->concluir(std::move(alteracoes));
    };
    t->checkpointDeRuntime = runtime;
    // A command handed to a background task may end after the turn: its ticket then moves to
    // a scope bound to the turn's identity (its memory session, account and generation)
    // instead of the live turn, whose captures go to the turn's stored answer.
    escopo->aposOTurno = [motor = QPointer<MotorDoTurno>(this), memoria = t->sessaoMemoria,
                          sessao = t->sessao, turnoId = t->placeholder->id, conversaId = t->conversa.id,
                          pedido = t->textoDoPedido, geracao = t->geracaoDaConta, conta = t->conversa.conta,
                          projeto = *t->projetoEfetivo,
                          zona = t->zona]() -> std::shared_ptr<EscopoCheckpointComando> {
        if (!motor || !memoria || !sessao) return nullptr;
        std::shared_ptr<EscopoCheckpointComando> apos = memoria->escopoDeComandos(turnoId, true);
        apos->projeto = projeto;
        apos->zona = zona;
        std::function<void()> validar = [memoria, geracao, conta] {
            app_state::conferirIdentidadeDoCheckpoint(memoria, geracao, conta);
        };
        apos->validar = validar;
        apos->aoCapturar = [motor, sessao, conversaId, turnoId, pedido,
                            validar](QList<AlteracaoArquivoRuntime> alteracoes) -> QCoro::Task<> {
            if (!motor) throw ErroDeEstado(QStringLiteral("checkpoint_identity_changed"));
            co_await motor->_gravarCapturaAposOTurno(sessao, conversaId, turnoId, pedido, validar,
                                                     std::move(alteracoes));
        };
        return apos;
    };
    // Without a scope the turn's commands simply keep no checkpoint.
    try {
        servicos::checkpointsComandos().abrirEscopo(std::move(escopo));
    } catch (...) {
        depuracao::escrever(QStringLiteral("[checkpoint-comando] escopo do turno não aberto: ") +
                            depuracao::textoDoErro(std::current_exception()));
    }
}

QCoro::Task<> MotorDoTurno::_gravarCapturaAposOTurno(std::shared_ptr<SessaoDeConversa> sessao,
                                                     QString conversaId, QString mensagemId, QString pedido,
                                                     std::function<void()> validar,
                                                     QList<AlteracaoArquivoRuntime> alteracoes) {
    const QPointer<MotorDoTurno> motor = this;
    std::function<QCoro::Task<>()> gravar = [motor, conversaId, mensagemId, pedido, validar,
                                             alteracoes]() -> QCoro::Task<> {
        validar();
        if (!motor) throw ErroDeEstado(QStringLiteral("checkpoint_identity_changed"));
        std::optional<Message> m;
        if (const auto& aberta = motor->_anfitriao.conversaAberta().atual();
            aberta && aberta->id == conversaId)
            m = motor->_anfitriao.conversaAberta().mensagemPorId(mensagemId);
        if (!m)
            for (const Message& x : co_await servicos::db().listMessages(conversaId))
                if (x.id == mensagemId) m = x;
        validar();
        if (!motor) throw ErroDeEstado(QStringLiteral("checkpoint_identity_changed"));
        if (!m) throw ErroDeEstado(QStringLiteral("checkpoint_message_missing"));
        std::optional<CheckpointDoTurno> antes;
        if (m->execucao)
            if (const Json* c = json::campo(m->execucao->toJson(), "checkpoint"))
                antes = CheckpointDoTurno::deJson(*c);
        QList<AlteracaoArquivoRuntime> juntas;
        for (const AlteracaoArquivoRuntime& a : alteracoes) {
            const ArquivoDoCheckpoint* ja = nullptr;
            if (antes)
                for (const ArquivoDoCheckpoint& x : antes->arquivos)
                    if (Checkpoints::mesmoCaminho(x.caminho, a.caminho)) ja = &x;
            if (ja && ja->hashDepois != Checkpoints::hashEstado(a.antes)) {
                depuracao::escrever(
                    QStringLiteral("[checkpoint-comando] mudou depois do turno, fica só no registro do "
                                   "comando: ") +
                    a.caminho);
                continue;
            }
            juntas << a;
        }
        if (juntas.isEmpty()) co_return;
        std::optional<CheckpointDoTurno> juntado;
        CheckpointRuntimeDoTurno runtime;
        runtime.turnoId = mensagemId;
        runtime.conversa = conversaId;
        runtime.validar = validar;
        runtime.atual = [antes] { return antes; };
        runtime.registrar = [&juntado](CheckpointDoTurno c) -> QCoro::Task<> {
            juntado = std::move(c);
            co_return;
        };
        co_await runtime.concluir(std::move(juntas));
        if (!juntado) co_return;
        if (!m->execucao)
            m->execucao = ConclusaoDeterministica::iniciarPorAlteracao(app_state::nowMs(), pedido, true);
        m->execucao->definir("checkpoint", juntado->paraJson());
        m->updatedAt = app_state::nowMs();
        validar();
        co_await servicos::db().upsertMessage(*m);
        if (motor) motor->_anfitriao.conversaAberta().substituirMensagem(*m);
    };
    co_await sessao->filaDePersistencia.encadear(std::move(gravar));
}

QCoro::Task<> MotorDoTurno::_prepararLugar(std::shared_ptr<Turno> t) {
    const Conversation& c = t->conversa;
    // A session's area belongs to the turn that made it.
    if (t->sessao) t->sessao->areaIsolada.reset();
    const QString nome = c.projeto.trimmed();
    if (!nome.isEmpty()) t->projetoNomeado = servicos::projetos().porNome(nome);

    if (t->modoPlano) {
        const bool ssh = t->projetoNomeado && t->projetoNomeado->remoto();
        const QString doRuntime = runtime_oficial::mensagemRuntimePlanoIndisponivel(t->perfil.runtimeId);
        if (auto recusa = app_state::recusaDoPlano(c.zu, t->perfil, c.origem, ssh, doRuntime))
            throw ErroDeEstado(*recusa);
    }

    const auto& nomeado = t->projetoNomeado;
    t->projetoIndisponivel = !nome.isEmpty() && (!nomeado || (!nomeado->remoto() && !nomeado->naRede() &&
                                                              !servicos::projetos().daquiMesmo(*nomeado)));
    t->projetoEfetivo = t->projetoIndisponivel ? std::nullopt : nomeado;

    if (c.segundoPlano) t->tarefa = servicos::tarefas().porConversaFilha(c.id);
    if (t->tarefa) t->areaParalela = t->tarefa->areaGit;
    // A worker reviewing other people's content only reads; a vendor's client brings tools of
    // its own that no list here narrows, so such a worker never runs on one.
    if (t->tarefa && t->tarefa->revisaoSoLeitura && t->perfil.usaContaOficial())
        throw ErroDeEstado(idioma::t(
            QStringLiteral("Para revisar com segurança, escolha um modelo por API ou a IA local.")));
    // A parallel task's conversation never runs outside its area.
    if (c.segundoPlano && c.id.startsWith(u'p') && !t->areaParalela)
        throw FalhaGitParalelo(QStringLiteral("area_divergente"));
    if (t->areaParalela && t->modoPlano)
        throw ErroDeEstado(idioma::t(
            QStringLiteral("Modo Plano está disponível em conversas individuais com ferramentas locais.")));
    if (t->areaParalela) co_await _admitirAreaParalela(t);

    const bool codigo = _anfitriao.ajustes().modoCodigoDe(c, t->zona);
    Message& m = *t->placeholder;
    const bool local = t->projetoEfetivo && !t->projetoEfetivo->remoto() && !t->projetoEfetivo->naRede();
    Store& store = servicos::store();
    const bool isolar = store.preferenciasCarregadas() && store.isolamentoGit();
    const bool semArea = !t->areaParalela;
    if (!t->modoPlano && codigo && local && m.execucao && isolar && semArea) {
        // Named values (see core/base/gcc12.h).
        const Projeto real = *t->projetoEfetivo;
        const QString raizDasAreas = store.raizWorktrees();
        const Zona zonaDoPreparo = t->zona;
        auto area = co_await IsolamentoGit::preparar(
            objetosDaRaiz(), real, m.id, store.worktreesBuscarUpstream(), store.worktreesLimite(),
            store.worktreesLimpezaAutomatica(), raizDasAreas, zonaDoPreparo);
        if (!area)
            throw ErroDeEstado(
                QStringLiteral("O modo seguro não conseguiu criar uma área isolada. A tarefa foi "
                               "interrompida antes de tocar o projeto real."));
        t->areaIsolada = area;
        t->projetoEfetivo = area->projeto();
        // The message as the turn holds it: the live inspections write into it.
        _registrarAreaIsolada(t->sessao, std::shared_ptr<Message>(t, &*t->placeholder), area, t->zona);
        co_await _sessoesDoTurno().persistirMensagemAgora(t->sessao, m);
    }
    if (!t->modoPlano && codigo && local && m.execucao && !isolar && semArea) {
        m.execucao->definir("destino_da_tarefa", json::js(t->projetoEfetivo->nome));
        m.execucao->definir("estado_da_promocao", "direta");
        m.execucao->definir("edicao_direta", true);
        m.execucao->definir("atualizada_em", app_state::nowMs());
        co_await _sessoesDoTurno().persistirMensagemAgora(t->sessao, m);
    }

    // The project memory of a code turn: its session and the context the model reads as the
    // project's instructions. Either may fail; the turn then runs without them.
    t->sessaoMemoria.reset();
    t->memoriaDoProjeto.clear();
    bool memoriaPronta = false;
    const bool injetarAgents =
        !(t->tarefa && t->tarefa->perfilAgente) || t->tarefa->perfilAgente->injetarAgentsMd;
    if (!t->modoPlano && codigo && !nome.isEmpty() && t->projetoNomeado && !t->projetoIndisponivel) {
        try {
            AnfitriaoMemoriaProjeto anfitriao =
                app_state::anfitriaoDaMemoria(_anfitriao.lista(), _anfitriao.sessaoDaConta());
            const Projeto doProjeto = *t->projetoNomeado;
            t->sessaoMemoria = co_await _anfitriao.memoriaDosProjetos().abrir(std::move(anfitriao),
                                                                                    t->zona, c, doProjeto);
            t->memoriaDoProjeto = co_await t->sessaoMemoria->contexto(injetarAgents);
            memoriaPronta = true;
        } catch (...) {
            depuracao::escrever(u"[memoria-projeto] contexto indisponível: "_qs +
                                depuracao::textoDoErro(std::current_exception()));
        }
    }

    // A code turn in a project on this disk keeps what its commands change with its own edits,
    // unless its project memory says not to ("checkpoints" off) or could not be read.
    const bool comandosComPonto = t->sessaoMemoria ? memoriaPronta && t->sessaoMemoria->valida() &&
                                                         t->sessaoMemoria->preferencias().checkpoints
                                                   : false;
    if (!t->modoPlano && codigo && local && !t->areaIsolada && semArea && comandosComPonto)
        _abrirEscopoDeComandos(t);
    // In a project on an SSH host the same preference keeps what an official client changes
    // there (captured over the connection by its run) with the turn's own edits.
    const bool noServidor = t->projetoEfetivo && t->projetoEfetivo->remoto();
    if (!t->modoPlano && codigo && noServidor && !t->areaIsolada && semArea && comandosComPonto)
        t->checkpointDeRuntime = _checkpointDeRuntime(t);

    // The project map, outside plan mode, for a project on this disk: its overview goes to the
    // model and its relevant folders choose the instruction files read.
    std::optional<MapaDoProjeto> mapa;
    t->mapaDoProjeto.clear();
    if (!t->modoPlano && local) {
        try {
            const Projeto efetivo = *t->projetoEfetivo;
            // A walk held by a slow or huge tree never holds the turn: past the deadline the
            // turn goes on without the map (the walk ends on its own and fills the cache).
            const std::optional<std::optional<MapaDoProjeto>> aTempo = co_await espera_com_prazo::comPrazo(
                servicos::inteligenciaProjeto().mapear(efetivo), MencoesDoProjeto::kPrazoDoMapaMs);
            if (aTempo) {
                mapa = *aTempo;
            } else {
                depuracao::escrever(
                    u"[inteligencia-projeto] o mapa não ficou pronto no prazo; o turno segue sem ele"_qs);
                t->mapaDoProjeto =
                    u"[O mapa do projeto não ficou pronto a tempo. Oriente-se pela pasta com as "
                    u"ferramentas de listar e buscar.]"_qs;
            }
        } catch (...) {
            depuracao::escrever(u"[inteligencia-projeto] mapa indisponível: "_qs +
                                depuracao::textoDoErro(std::current_exception()));
        }
    } else if (!t->modoPlano && t->projetoEfetivo &&
               servicos::permissoes().de(t->zona, Capacidade::arquivos) == Permissao::permitir) {
        // A project on an SSH host or a paired device: the bounded map its own readers give
        // (the conversation's terminal, the sharing device), none when it is not connected.
        // Only where reading files needs no question: the start of a turn asks nothing.
        try {
            const Projeto efetivo = *t->projetoEfetivo;
            const QString conversaDoMapa =
                c.segundoPlano && !c.conversaPaiId.isEmpty() ? c.conversaPaiId : c.id;
            mapa = co_await MencoesDoProjeto::mapear(objetosDaRaiz(), efetivo, conversaDoMapa, true,
                                                     MencoesDoProjeto::kPrazoDoMapaMs);
        } catch (...) {
            depuracao::escrever(u"[inteligencia-projeto] mapa remoto indisponível: "_qs +
                                depuracao::textoDoErro(std::current_exception()));
        }
    }
    // The overview and the relevant folders score every file of the map: on a worker thread.
    QStringList pastasDoPedido;
    if (mapa) {
        auto fazer = [copia = *mapa, pedido = t->textoDoPedido] {
            return std::pair<QString, QStringList>(copia.contextoPara(pedido),
                                                   copia.diretoriosRelevantes(pedido));
        };
        QFuture<std::pair<QString, QStringList>> trabalho = QtConcurrent::run(fazer);
        const std::pair<QString, QStringList> pronto = co_await trabalho;
        t->mapaDoProjeto = pronto.first;
        // Only a project on this disk reads instruction files from its folders.
        if (local) pastasDoPedido = pronto.second;
    }

    // Instruction files: none for "Agentes encontrados"; in plan mode the project's rule files.
    QStringList lidos;
    const std::optional<bool> injetar = t->tarefa && t->tarefa->perfilAgente
                                            ? std::optional<bool>(t->tarefa->perfilAgente->injetarAgentsMd)
                                            : std::nullopt;
    if (c.origem != QStringView(app_state::kOrigemAgentesEncontrados) && t->modoPlano) {
        const QString conversaDasRegras =
            c.segundoPlano && !c.conversaPaiId.isEmpty() ? c.conversaPaiId : c.id;
        const std::optional<Projeto> efetivo = t->projetoEfetivo;
        t->instrucoes = co_await RegrasDoPlano::ler(
            objetosDaRaiz(), efetivo, conversaDasRegras, [&lidos](QString f) { lidos << f; },
            injetar.value_or(true));
    } else if (c.origem != QStringView(app_state::kOrigemAgentesEncontrados)) {
        const std::optional<QString> pasta =
            local ? std::optional<QString>(t->projetoEfetivo->caminho) : std::nullopt;
        // Folders relative to the project folder, as the instruction reader takes them.
        QStringList relevantes;
        for (const QString& d : std::as_const(pastasDoPedido))
            if (const auto rel = nucleo::Cerca::abaixo(mapa->raiz, d, nucleo::grafiaDe(mapa->raiz));
                rel && *rel != u".")
                relevantes << *rel;
        t->instrucoes =
            co_await CasaLumora::instrucoes([&lidos](QString f) { lidos << f; }, relevantes, injetar, pasta);
        // The managed block reaches the model once: in the memory context.
        if (!t->memoriaDoProjeto.isEmpty())
            t->instrucoes = continuidade_projeto::guiaSemMemoriaGerenciada(t->instrucoes);
    }
    // A project on an SSH host or a paired device keeps its instruction files there.
    QString remotas;
    const bool projetoRemoto =
        t->projetoEfetivo && (t->projetoEfetivo->remoto() || t->projetoEfetivo->naRede());
    if (!t->modoPlano && c.origem != QStringView(app_state::kOrigemAgentesEncontrados) && projetoRemoto) {
        const QString conversaDasRegras =
            c.segundoPlano && !c.conversaPaiId.isEmpty() ? c.conversaPaiId : c.id;
        const Projeto remoto = *t->projetoEfetivo;
        remotas = co_await servicos::ferramentas().instrucoesDoProjetoRemoto(t->zona, remoto,
                                                                             conversaDasRegras, true);
        if (!t->memoriaDoProjeto.isEmpty()) remotas = continuidade_projeto::guiaSemMemoriaGerenciada(remotas);
        if (!remotas.isEmpty())
            t->instrucoes = t->instrucoes.isEmpty() ? remotas : QString(t->instrucoes + u"\n\n"_qs + remotas);
    }
    _anfitriao.conversaAberta().marcarRegrasDoProjeto(c.id, t->projetoEfetivo &&
                                                                (!lidos.isEmpty() || !remotas.isEmpty()));

    // The routes: the admitted one, then the automatic fallback's when it is on.
    const bool podeZu = _anfitriao.sessaoDaConta().conta() && _anfitriao.sessaoDaConta().conta()->zu_mode;
    t->fallbackAutomatico = !t->modoPlano && servicos::store().preferenciasCarregadas() &&
                            servicos::store().fallbackCodingAutomatico() && codigo && !(c.zu && podeZu);
    t->rotas = {RotaDeMotor{t->perfil, t->modelo, QString()}};
    if (t->fallbackAutomatico)
        t->rotas << fallback_motor::planejarFallbackDeMotor(
            t->modelo, t->perfil, _anfitriao.provedores().provedores(),
            [this, &c, t](const ProviderProfile& p, const QString& modelo) {
                return !_anfitriao.ofertaDeFerramentas().ferramentasPara(p, modelo, c, t->zona).isEmpty();
            });

    if (m.execucao) {
        t->resultadosDoDiario = retomada_duravel::resultadosDoDiario(*m.execucao);
        t->efeitosProtegidos = retomada_duravel::efeitosProtegidos(*m.execucao);
    }
    t->resultados = t->resultadosDoDiario;
}

QCoro::Task<> MotorDoTurno::_admitirAreaParalela(std::shared_ptr<Turno> t) {
    const AreaGitParalela area = *t->areaParalela;
    Store& store = servicos::store();
    t->donoDasTarefas = store.preferenciasCarregadas() ? store.chaveDoDonoDasTarefas() : QString();
    app_state::validarAdmissaoDaArea(*t);
    const GitParalelo paralelo;
    co_await paralelo.validar(area);
    app_state::validarAdmissaoDaArea(*t);
    const auto& nomeado = t->projetoNomeado;
    if (t->projetoIndisponivel || !nomeado || nucleo::caminhoReal(nomeado->caminho) != area.origem)
        throw FalhaGitParalelo(QStringLiteral("projeto_local"));
    app_state::validarAdmissaoDaArea(*t);
    if (nucleo::caminhoReal(area.caminho) != area.caminho)
        throw FalhaGitParalelo(QStringLiteral("area_divergente"));
    app_state::validarAdmissaoDaArea(*t);
    Projeto naArea;
    naArea.nome = nomeado->nome;
    naArea.caminho = area.caminho;
    naArea.dono = nomeado->dono;
    t->projetoEfetivo = naArea;
}

void app_state::validarAdmissaoDaArea(const Turno& t) {
    if (t.sessao && t.sessao->cancelada) throw EdicaoEncerrada();
    Store& store = servicos::store();
    const bool carregadas = store.preferenciasCarregadas();
    const qint64 geracao = carregadas ? store.geracaoContaLocal() : 0;
    const QString dono = carregadas ? store.chaveDoDonoDasTarefas() : QString();
    Tarefas& tarefas = servicos::tarefas();
    if (!t.tarefa || geracao != t.geracaoDaConta || dono != t.donoDasTarefas ||
        !tarefas.pertenceAContaAtual(*t.tarefa))
        throw FalhaGitParalelo(QStringLiteral("conta"));
    const auto daConversa = tarefas.porConversaFilha(t.conversa.id);
    const auto doId = tarefas.porId(t.tarefa->id);
    const bool mesmaTarefa = daConversa && Tarefas::mesmaEntrada(*daConversa, *t.tarefa) && doId &&
                             Tarefas::mesmaEntrada(*doId, *t.tarefa);
    if (!mesmaTarefa || !t.areaParalela || t.tarefa->conversaId != t.conversa.conversaPaiId ||
        t.tarefa->pastaDeTrabalho != t.areaParalela->caminho ||
        identidadeDe(servicos::projetos().porNome(t.conversa.projeto.trimmed())) !=
            identidadeDe(t.projetoNomeado))
        throw FalhaGitParalelo(QStringLiteral("area_divergente"));
}
