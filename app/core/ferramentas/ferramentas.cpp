// The tool executor: routing, the common prelude of built-in tools, the checkpoint hooks
// of one call and the conversion of every failure into a failed action.

#include "core/ferramentas/ferramentas.h"

#include "core/base/depuracao.h"
#include "core/base/erros.h"
#include "core/diagnostico/vigia_de_travamento.h"
#include "core/documentos/imagem_compacta.h"
#include "core/ferramentas/corpos_arquivos.h"
#include "core/ferramentas/corpos_basicos.h"
#include "core/ferramentas/corpos_busca.h"
#include "core/ferramentas/corpos_comandos.h"
#include "core/ferramentas/corpos_conversa.h"
#include "core/ferramentas/corpos_estrutura.h"
#include "core/ferramentas/corpos_git.h"
#include "core/ferramentas/corpos_linguagem.h"
#include "core/ferramentas/corpos_office.h"
#include "core/ferramentas/corpos_projeto.h"
#include "core/ferramentas/corpos_trabalhadores.h"
#include "core/ferramentas/corpos_validacao.h"
#include "core/ferramentas/corpos_web.h"
#include "core/ferramentas/leituras_plano.h"
#include "core/ferramentas/midias_geradas.h"
#include "core/indice/inteligencia_projeto.h"
#include "core/mcp/mcp.h"
#include "core/obsidian/cofre_obsidian.h"
#include "core/pasta_rede/cliente_de_pasta.h"
#include "core/permissoes/contexto_de_edicao.h"
#include "core/permissoes/modo_plano.h"
#include "core/permissoes/permissoes.h"
#include "core/projetos/arquivos_do_projeto.h"
#include "core/ssh/canal_sftp.h"
#include "core/tarefas/tarefas.h"
#include "core/terminal/terminal.h"
#include "core/texto/diff_profissional.h"
#include "core/texto/idioma.h"
#include "core/texto/redator.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <memory>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

QString jsonDosArgumentos(const Json& argumentos) {
    return json::texto(argumentos);
}

Acao falha(const QString& nome, const QString& rotulo, const QString& saida, const QString& detalhe) {
    return Acao{.nome = nome, .ok = false, .rotulo = rotulo, .saida = saida, .detalhe = detalhe};
}

// The checkpoint of one call: created by the first write, extended by the later ones and
// handed back to the turn after every change.
struct CheckpointDaChamada {
    // Where the project the conversation names is looked up.
    Projetos* projetos = nullptr;
    // Begins as the checkpoint the turn already has, if there is one, and is replaced by the
    // extended one at each guardarAntes.
    std::optional<CheckpointDoTurno> checkpoint;
    // Receives a copy of the checkpoint after each change; it may be empty, and then nobody is
    // told.
    std::function<QCoro::Task<>(CheckpointDoTurno)> aoAtualizar;
    QString turnoId;
    // The conversation of the turn (the vault keeps a budget per conversation).
    QString conversaId;
    QString caminhoPedido; // the argument "caminho" when it is a text
    // The project the call works in, which decides whether paths are checked on the server or on
    // this computer.
    std::optional<Projeto> projeto;
    // The project the conversation names (an isolated area's turn runs in a copy of it).
    QString projetoEsperado;
};

// The permission bits of a file of this computer (links not followed); none elsewhere, for
// a file that is not there and for anything but a regular file.
std::optional<int> modoLocal(const std::optional<Projeto>& projeto, const QString& caminho, bool existe) {
    // Remote and network projects are left out because lstat would look at a path of this computer
    // that only happens to have the same name.
    if (!existe || (projeto && (projeto->remoto() || projeto->naRede()))) return std::nullopt;
    struct stat s {};
    if (::lstat(QFile::encodeName(caminho).constData(), &s) != 0 || !S_ISREG(s.st_mode)) return std::nullopt;
    // Only the nine permission bits are kept: a mode of 0100644 gives 0644, without the file type
    // or the set-id bits.
    return int(s.st_mode & 0777);
}

// Runs before a tool changes a file: it checks the path for links, stores the old content in the
// checkpoint and hands the updated checkpoint to the turn. The shared pointer is taken by value so
// the state survives each wait.
QCoro::Task<> guardarAntesNaChamada(std::shared_ptr<CheckpointDaChamada> c, QString caminho, bool existia,
                                    QByteArray antes) {
    // Calls outside a turn keep no checkpoint.
    if (c->turnoId.trimmed().isEmpty()) co_return;
    // The check runs where the file lives. An exception from it leaves the checkpoint as it was,
    // since nothing has been stored yet.
    if (c->projeto && c->projeto->remoto()) {
        const Zona zona;
        co_await arquivos_do_projeto::conferirCaminhoSemLinksNoServidor(zona, caminho, *c->projeto);
    } else {
        projeto::conferirCaminhoSemLinks(caminho, c->projeto);
    }
    // The manifest key is made from the path the model asked for when there is one, together with
    // the resolved path; a call without a "caminho" text has only the resolved one.
    const QString chave = Checkpoints::caminhoDoManifesto(
        c->caminhoPedido.isEmpty() ? std::nullopt : std::optional(c->caminhoPedido), caminho);
    c->checkpoint = Checkpoints::guardarAntes(c->checkpoint, antes, chave, existia, c->turnoId,
                                              modoLocal(c->projeto, caminho, existia), c->conversaId);
    // The turn's first change records where it ran: the project the conversation names then.
    if (!c->checkpoint->lugar) {
        // The named project wins over the call's own; an empty or unknown name falls back to the
        // latter.
        const QString nome = c->projetoEsperado.trimmed();
        const std::optional<Projeto> nomeado = nome.isEmpty() ? std::nullopt : c->projetos->porNome(nome);
        c->checkpoint->lugar = LugarDoCheckpoint::de(nomeado ? nomeado : c->projeto);
    }
    if (c->aoAtualizar) {
        // The turn receives its own copy, so a later write of the same call cannot change what it
        // is still saving.
        const CheckpointDoTurno atual = *c->checkpoint;
        co_await c->aoAtualizar(atual);
    }
}

QCoro::Task<> guardarDepoisNaChamada(std::shared_ptr<CheckpointDaChamada> c, QString caminho,
                                     QByteArray depois) {
    // No checkpoint here means guardarAntes stored nothing, as in a call outside a turn, so there
    // is no earlier state to pair this content with.
    if (!c->checkpoint) co_return;
    // The file has just been written, so it is taken as existing and its present permission bits
    // are read again.
    Checkpoints::guardarDepois(*c->checkpoint, caminho, depois, modoLocal(c->projeto, caminho, true));
    if (c->aoAtualizar) {
        const CheckpointDoTurno atual = *c->checkpoint;
        co_await c->aoAtualizar(atual);
    }
}

// "Caminho pedido: …; caminho resolvido: …." for file tools given a path; empty when the
// path cannot be resolved.
QString notaDoCaminho(Projetos& projetos, const Ferramenta& f, const Json& argumentos, const Zona& zona,
                      const std::optional<Projeto>& projeto) {
    if (f.capacidade != Capacidade::arquivos) return {};
    const Json* caminho = json::campo(argumentos, "caminho");
    if (!caminho || !caminho->is_string()) return {};
    const QString pedido = json::qs(*caminho);
    try {
        // The path is resolved again only for the error text. If that fails too, the note is
        // dropped and the original failure is still reported.
        const QString resolvido = projetos.resolver(zona, pedido, projeto, true);
        return u"\nCaminho pedido: \""_s + pedido + u"\"; caminho resolvido: \""_s + resolvido + u"\"."_s;
    } catch (...) {
        return {};
    }
}

// The SSH client of the conversation's cached file channel; none without one.
QCoro::Task<std::shared_ptr<ClienteSsh>> clienteDoCanal(Ferramentas* executor, QString conversa,
                                                        Projeto projeto) {
    // An exception in opening the channel is already logged and turned into no channel by
    // sftpDaConversa, so the caller only has to deal with a null client.
    const std::shared_ptr<canal_sftp::CanalAberto> canal =
        co_await executor->sftpDaConversa(std::move(conversa), std::move(projeto));
    co_return canal ? canal->cliente : std::shared_ptr<ClienteSsh>();
}

} // namespace

// ---- Acao

QString Acao::diferenca() const {
    // Without an added count there is no text at all; with one, a missing removed count reads as
    // zero, so 3 added lines give "+3 -0".
    if (!adicionadas) return {};
    return u"+"_s + QString::number(*adicionadas) + u" -"_s + QString::number(removidas.value_or(0));
}

RespostaFerramenta Acao::paraOModelo(const QString& chamadaId) const {
    // The call's id travels with the answer, so the model can match it to the request it made.
    RespostaFerramenta r;
    r.id = chamadaId;
    r.nome = nome;
    r.ok = ok;
    r.saida = saida;
    r.rotulo = rotulo;
    r.detalhe = detalhe;
    r.diferenca = diferenca();
    r.diff = diff;
    r.imagens = imagens;
    r.midias = midias;
    return r;
}

// ---- The executor

Ferramentas::Ferramentas(AnfitriaoDasFerramentas& anfitriao)
    : _anfitriao(anfitriao), _cacheSftp(std::make_unique<CacheSftpDaConversa>()) {
    // Each module adds its bodies to the one table through registrar. A name registered twice
    // keeps the later body, so this order matters if two modules share a name.
    corpos_basicos::registrar(*this);
    corpos_arquivos::registrar(*this);
    corpos_office::registrar(*this);
    corpos_busca::registrar(*this);
    corpos_comandos::registrar(*this);
    corpos_trabalhadores::registrar(*this);
    corpos_conversa::registrar(*this);
    corpos_git::registrar(*this);
    corpos_validacao::registrar(*this);
    corpos_linguagem::registrar(*this);
    corpos_projeto::registrar(*this);
    // This hook and leitorRemoto capture the executor itself, so neither may be called after it is
    // gone. Both are members that can be replaced, and the code that uses them tests them first.
    lerNoPlano = [this](Zona zona, QString ferramenta, Json argumentos, QString conversaId,
                        std::optional<Projeto> projeto) {
        return LeiturasDoPlano::executar(_anfitriao, std::move(zona), std::move(ferramenta),
                                         std::move(argumentos), std::move(conversaId), std::move(projeto));
    };
    leitorRemoto = [this](Zona zona, Projeto projeto, QString conversaId) {
        return leitorDoLugar(std::move(zona), std::move(projeto), std::move(conversaId));
    };
    corpos_web::registrar(*this);
    corpos_estrutura::registrar(*this);
}

void Ferramentas::servirArquivosDasConversas() {
    // The project files a conversation's tools read on an SSH server (a turn's zone names its
    // conversation) come over its own cached file channel, as the instruction files do.
    arquivos_do_projeto::definirClienteDaConversa([this](QString conversa, Projeto projeto) {
        // The callback kept by arquivos_do_projeto points to this executor, which must outlive any
        // read made through it.
        return clienteDoCanal(this, std::move(conversa), std::move(projeto));
    });
}

void Ferramentas::registrar(const QString& nome, CorpoDeFerramenta corpo) {
    _corpos.insert(nome, std::move(corpo));
}

bool Ferramentas::atende(const Zona& zona, const QString& nome) const {
    // In Plan Mode a registered body is not enough: the name must be on the list of reads and the
    // plan's reader must be installed.
    if (ModoPlano::ativo(zona)) return lerNoPlano && ModoPlano::leituras().contains(nome);
    return temCorpo(nome);
}

QString Ferramentas::conversaDeExecucao(const QString& id) const {
    // A sub-agent without a Git area of its own works in the conversation that started it and so
    // shares its terminal and file channel. With its own area, or for any other id, the id stands
    // for itself.
    const auto tarefa = _anfitriao.tarefas().porId(id);
    if (tarefa && tarefa->tipo == models::TipoTarefa::agente && !tarefa->areaGit &&
        !tarefa->conversaId.isEmpty())
        return tarefa->conversaId;
    return id;
}

QCoro::Task<RespostaFerramenta> Ferramentas::atender(Zona zona, PedidoFerramenta pedido, QString conversaId,
                                                     OpcoesDaChamada opcoes) {
    const QString nome = pedido.nome;
    // The name comes from the model, so one that is neither MCP nor in the catalogue is marked
    // under a fixed label. "rodar_comando" is marked as "ferramenta:rodar_comando".
    const QString etapa = nome.startsWith(u"mcp__")          ? u"ferramenta:mcp"_s
                          : ferramentas::ferramentaPor(nome) ? QString(u"ferramenta:"_s + nome)
                                                             : u"ferramenta:outra"_s;
    VigiaDeTravamento::marcar(etapa);
    // Unreadable arguments stop here, before any permission is asked or body run, and the raw text
    // goes back so the model can see what arrived.
    if (pedido.argumentosIlegiveis) {
        const Acao ilegivel =
            falha(nome, idioma::t(u"Argumentos ilegíveis"_s),
                  u"Os argumentos de "_s + nome +
                      u" não são um JSON válido e nada foi executado. Chegou isto: "_s + pedido.textoBruto,
                  pedido.textoBruto);
        co_return ilegivel.paraOModelo(pedido.id);
    }
    const Acao acao =
        co_await executar(std::move(zona), nome, pedido.argumentos, conversaId, std::move(opcoes));
    RespostaFerramenta resposta = acao.paraOModelo(pedido.id);
    // What the conversation keeps: previews and the sensitive-media rules.
    const RespostaFerramenta copia = resposta;
    resposta.midias = co_await midias_ferramenta::prepararMidiasDaFerramenta(copia);
    co_return resposta;
}

QCoro::Task<Acao> Ferramentas::executar(Zona zona, QString nome, Json argumentos, QString conversaId,
                                        OpcoesDaChamada opcoes) {
    // The plan gate comes before all routes, so MCP, message and vault tools are held by it as
    // well as the built-in ones.
    if (!ModoPlano::permite(zona, nome))
        co_return falha(nome, idioma::t(u"Modo Plano"_s),
                        u"Modo Plano: esta ferramenta não é de leitura. Nada foi executado."_s, QString());
    if (ModoPlano::ativo(zona)) {
        // Stays empty when the reader is missing, refuses or fails; all three give the model the
        // same blocked answer without the cause.
        std::optional<QString> lido;
        try {
            if (!lerNoPlano) throw std::runtime_error("leituras do plano indisponíveis");
            // The local copy keeps the callable alive during the wait, even if the member is
            // replaced meanwhile.
            const auto leitor = lerNoPlano;
            lido = co_await leitor(zona, nome, argumentos, conversaId, opcoes.projeto);
        } catch (...) {
        }
        if (!lido)
            co_return falha(nome, idioma::t(u"Plano"_s), idioma::t(u"Referência bloqueada."_s), QString());
        co_return Acao{.nome = nome, .ok = true, .rotulo = idioma::t(u"Lendo"_s), .saida = *lido};
    }
    // MCP tools, and below them the message and vault ones, leave before _fazer. They get no
    // checkpoint and none of its project checks.
    if (Mcp::minha(nome))
        co_return co_await _executarMcp(std::move(zona), nome, std::move(argumentos), conversaId);
    const bool mensagens = nome.startsWith(u"mensagens_");
    const bool cofre = nome.startsWith(u"obsidian_");
    // A message tool with no route installed is not refused here; it goes on to the catalogue
    // lookup like any other name.
    if ((mensagens && executarMensagens) || cofre) {
        ResultadoSimples r;
        if (cofre) {
            const CofreObsidian::Resultado c =
                co_await _anfitriao.cofreObsidian().executar(zona, nome, argumentos);
            r = ResultadoSimples{c.ok, c.rotulo, c.saida};
        } else {
            const auto rota = executarMensagens;
            r = co_await rota(zona, nome, argumentos);
        }
        co_return Acao{.nome = nome,
                       .ok = r.ok,
                       .rotulo = r.rotulo,
                       .saida = r.saida,
                       .detalhe = jsonDosArgumentos(argumentos)};
    }
    const Ferramenta* ferramenta = ferramentas::ferramentaPor(nome);
    if (!ferramenta)
        co_return falha(nome, idioma::t(u"Ferramenta desconhecida"_s),
                        u"Não existe ferramenta chamada \""_s + nome + u"\"."_s, nome);

    // The readable request is made before the run because each failure below shows it as the
    // detail.
    const QString pedido = pedidoLegivelParaTeste(*ferramenta, argumentos);
    std::exception_ptr erro;
    try {
        // The arguments are copied, not moved, since the labels and the path note of a failure
        // still read them afterwards.
        co_return co_await _fazer(*ferramenta, argumentos, conversaId, zona, opcoes);
    } catch (const CheckpointRuntimeIncompleto&) {
        // This is the one exception from a body that is not turned into a failed action; it goes
        // up to whoever runs the turn.
        throw;
    } catch (...) {
        erro = std::current_exception();
    }
    const QString curto = rotuloCurtoParaTeste(*ferramenta, argumentos);
    try {
        // The stored exception is thrown again only to sort it: a missing permission becomes
        // "Recusado" with the capacity's name, and anything else falls through to "Falhou" with
        // its text.
        std::rethrow_exception(erro);
    } catch (const SemPermissao& recusa) {
        co_return falha(nome, idioma::t(u"Recusado: "_s) + curto,
                        u"Sem permissão para "_s + nome + u". "_s + CapacidadeInfo::nome(recusa.capacidade) +
                            u": recusado."_s,
                        pedido);
    } catch (...) {
    }
    const QString nota = notaDoCaminho(_anfitriao.projetos(), *ferramenta, argumentos, zona, opcoes.projeto);
    co_return falha(nome, idioma::t(u"Falhou: "_s) + curto,
                    u"Erro em "_s + nome + u": "_s + depuracao::textoDoErro(erro) + nota, pedido);
}

// Asks the edit context, runs the server's tool, then turns the result into one action: failures
// become text, images are decoded and prepared, and the notes about lost images join the server's
// text.
QCoro::Task<Acao> Ferramentas::_executarMcp(Zona zona, QString nome, Json argumentos, QString conversaId) {
    const QString curto = Mcp::nomeCurto(nome);
    const QString detalhe = jsonDosArgumentos(argumentos);
    std::exception_ptr erro;
    ResultadoMcp resultado;
    try {
        // The edit context is checked before the server is called, so an exception from it means
        // the tool did not run.
        ContextoDeEdicao::conferir(zona);
        resultado = co_await _anfitriao.mcp().executar(zona, nome, argumentos, conversaId);
    } catch (...) {
        erro = std::current_exception();
    }
    if (erro) {
        try {
            // A refusal and a failure are told apart by type, as executar does, because the model
            // should not take a denied tool for a broken one.
            std::rethrow_exception(erro);
        } catch (const SemPermissao&) {
            co_return falha(nome, idioma::t(u"Recusado: "_s) + curto,
                            u"Sem permissão para a ferramenta MCP "_s + curto + u": recusado."_s, detalhe);
        } catch (...) {
        }
        co_return falha(nome, idioma::t(u"Falhou: "_s) + curto,
                        u"Erro em "_s + curto + u": "_s + depuracao::textoDoErro(erro), detalhe);
    }
    QList<ImagemB64> imagens;
    QStringList notas;
    for (const ImagemB64& imagem : resultado.imagens) {
        try {
            // Decoding is strict: one invalid character rejects the image instead of yielding
            // damaged bytes. Each image has its own try, so a bad one costs a note and the others
            // still go through.
            const auto decodificada =
                QByteArray::fromBase64Encoding(imagem.b64, QByteArray::AbortOnBase64DecodingErrors);
            if (!decodificada || decodificada.decoded.isEmpty()) throw std::runtime_error("base64 inválido");
            const QByteArray bytes = decodificada.decoded;
            const ImagemB64 pronta = co_await ferramentas::imagemParaOModelo(bytes);
            imagens << pronta;
        } catch (...) {
            notas << u"[imagem "_s + imagem.mime + u" do servidor MCP não pôde ser lida e ficou de fora]"_s;
        }
    }
    QStringList partes{resultado.texto};
    partes << notas;
    partes.removeIf([](const QString& p) { return p.isEmpty(); });
    QString saida = partes.join(u'\n');
    // Reached with empty text only when the server sent no text and no image was lost, so the
    // model still gets a sentence: two images give "O servidor devolveu 2 imagem(ns)."
    if (saida.isEmpty())
        saida = u"O servidor devolveu "_s + QString::number(imagens.size()) + u" imagem(ns)."_s;
    co_return Acao{.nome = nome,
                   .ok = true,
                   .rotulo = idioma::t(u"Usou "_s) + curto,
                   .saida = saida,
                   .detalhe = detalhe,
                   .imagens = imagens};
}

// Prepares what every built-in body needs: it settles the project, makes the early checks, ties
// the checkpoint hooks to one shared state and then runs the body registered under the tool's
// name. Failures leave as exceptions, which executar words.
QCoro::Task<Acao> Ferramentas::_fazer(const Ferramenta& ferramenta, Json argumentos, QString conversaId,
                                      Zona zona, OpcoesDaChamada opcoes) {
    const QString nome = ferramenta.nome;
    std::optional<Projeto> projeto = opcoes.projeto;
    // Within this zone the project is resolved again from the zone itself, and the result replaces
    // the one the caller gave.
    if (Permissoes::naCercaDaSinapse(zona)) projeto = _anfitriao.projetos().resolverProjeto(zona, projeto);
    // Tools of the agents capacity ask permission here, before their body. As this is an if/else,
    // they also skip the test for a missing project below.
    if (ferramenta.capacidade == Capacidade::agentes) {
        const QString pedido = pedidoLegivelParaTeste(ferramenta, argumentos);
        const bool sim = co_await _anfitriao.permissoes().autorizar(zona, Capacidade::agentes, pedido);
        if (!sim) throw SemPermissao(Capacidade::agentes, pedido);
    } else if (!opcoes.projetoEsperado.trimmed().isEmpty() && !projeto) {
        // A conversation tied to a project that is not available stops here; without this, its
        // paths would be resolved with no project at all.
        throw std::runtime_error(QString(u"O projeto \""_s + opcoes.projetoEsperado.trimmed() +
                                         u"\" desta conversa não está disponível neste aparelho. Nada foi "
                                         u"executado."_s)
                                     .toStdString());
    }

    // One state is shared by the three hooks below, so what guardarAntes creates is what
    // guardarDepois and guardarAusenciaDepois extend. The shared pointer keeps it alive for as
    // long as any hook exists.
    auto checkpoint = std::make_shared<CheckpointDaChamada>();
    checkpoint->projetos = &_anfitriao.projetos();
    checkpoint->checkpoint = opcoes.checkpoint;
    checkpoint->aoAtualizar = opcoes.aoAtualizarCheckpoint;
    checkpoint->turnoId = opcoes.turnoId;
    checkpoint->conversaId = conversaId;
    checkpoint->projeto = projeto;
    checkpoint->projetoEsperado = opcoes.projetoEsperado;
    // A "caminho" that is not text leaves this empty, and the manifest key is then made from the
    // resolved path alone.
    if (const Json* c = json::campo(argumentos, "caminho"); c && c->is_string())
        checkpoint->caminhoPedido = json::qs(*c);

    ChamadaDeFerramenta chamada;
    chamada.ferramenta = &ferramenta;
    chamada.executor = this;
    chamada.servicos = &_anfitriao;
    chamada.argumentos = std::move(argumentos);
    chamada.projeto = projeto;
    chamada.conversaId = conversaId;
    chamada.projetoEsperado = opcoes.projetoEsperado;
    chamada.turnoId = opcoes.turnoId;
    chamada.zona = zona;
    chamada.guardarAntes = [checkpoint](QString caminho, bool existia, QByteArray antes) {
        return guardarAntesNaChamada(checkpoint, std::move(caminho), existia, std::move(antes));
    };
    // Every change a tool reports marks the path in the project index, so the next map reads it.
    AnfitriaoDasFerramentas* servicos = &_anfitriao;
    // A call without a project marks the path in the project that is current when the change
    // happens, not when the call began.
    auto invalidarNoIndice = [projeto, servicos](const QString& caminho) {
        const std::optional<Projeto> dono = projeto ? projeto : servicos->projetos().atual();
        servicos->inteligenciaProjeto().invalidar(dono, caminho);
    };
    chamada.guardarDepois = [checkpoint, invalidarNoIndice](QString caminho, QByteArray depois) {
        // The index is marked first and in any case, because guardarDepoisNaChamada returns early
        // when the call keeps no checkpoint.
        invalidarNoIndice(caminho);
        return guardarDepoisNaChamada(checkpoint, std::move(caminho), std::move(depois));
    };
    // Records a path that is gone after the change. Being a coroutine with captures, it needs the
    // hook object, and so the chamada holding it, to stay alive until its task has finished.
    chamada.guardarAusenciaDepois = [checkpoint, invalidarNoIndice](QString caminho) -> QCoro::Task<> {
        invalidarNoIndice(caminho);
        if (!checkpoint->checkpoint) co_return;
        Checkpoints::guardarAusenciaDepois(*checkpoint->checkpoint, caminho);
        if (checkpoint->aoAtualizar) {
            const CheckpointDoTurno atual = *checkpoint->checkpoint;
            co_await checkpoint->aoAtualizar(atual);
        }
    };
    chamada.aguardarComandoDuravel = opcoes.aguardarComandoDuravel;
    chamada.validarFimDoComando = opcoes.validarFimDoComando;
    // The body is copied out of the table, so registering another one during the wait cannot
    // destroy the one that is running. A name without a body gives an empty function, caught on
    // the next line.
    const CorpoDeFerramenta corpo = _corpos.value(nome);
    if (!corpo) throw std::runtime_error(QString(u"ferramenta sem execução: "_s + nome).toStdString());
    co_return co_await corpo(std::move(chamada));
}

QString Ferramentas::pedidoLegivelParaTeste(const Ferramenta& f, const Json& argumentos) {
    auto texto = [&](const char* chave) {
        const Json* v = json::campo(argumentos, chave);
        return v ? json::formaDeTexto(*v) : QString();
    };
    // A command is shown whole, since this is the text a person may be asked to approve.
    if (f.nome == u"rodar_comando") return texto("comando");
    if (f.nome == u"buscar_arquivos") return u"buscar \""_s + texto("texto") + u'"';
    // Trimming covers tools without a path: the name alone remains, with no trailing space.
    return QString(f.nome + u' ' + texto("caminho")).trimmed();
}

QString Ferramentas::rotuloCurtoParaTeste(const Ferramenta& f, const Json& argumentos) {
    auto texto = [&](const char* chave) {
        const Json* v = json::campo(argumentos, chave);
        return v ? json::formaDeTexto(*v) : QString();
    };
    if (f.nome == u"rodar_comando") return ferramentas::resumirComando(texto("comando"));
    if (f.nome == u"aplicar_patch") {
        const Json* lista = json::campo(argumentos, "alteracoes");
        // A missing list, or one that is not an array, counts as no changes, so a malformed patch
        // can still be given a label.
        const qsizetype n = lista && lista->is_array() ? qsizetype(lista->size()) : 0;
        return QString::number(n) + u" alteração(ões)"_s;
    }
    if (f.nome == u"validar_projeto") return u"projeto"_s;
    const Json* caminho = json::campo(argumentos, "caminho");
    // Only the last part of the path is shown, so "src/app/main.cpp" gives "main.cpp"; a tool
    // without a path is labelled by its own name.
    return ferramentas::_base(caminho ? json::formaDeTexto(*caminho) : f.nome);
}

namespace {
// UTF-8 text without a leading byte-order mark.
QString textoSemMarca(const QByteArray& bytes) {
    // The mark is three bytes long in UTF-8; left in, it would become an invisible first character
    // of the instructions.
    return QString::fromUtf8(bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes);
}
} // namespace

// Chooses how a project's files are reached: the paired device's client for a network folder, else
// the conversation's own SSH connection, else another live one to the same server. A null reader
// means there is no way to reach them.
Ferramentas::LeitorRemoto Ferramentas::leitorDoLugar(Zona, Projeto projeto, QString conversaId) {
    // Only names inside the project are read, at most 400 KB of each.
    constexpr qint64 kLimite = 409'600;
    const auto dentro = [](const QString& relativo) {
        // The name is judged after cleaning, so inner steps cannot hide a climb: "docs/../../x"
        // becomes "../x" and is refused, while "docs/../LUMORA.md" becomes "LUMORA.md" and passes.
        const QString limpo = QDir::cleanPath(relativo);
        return !relativo.isEmpty() && QDir::isRelativePath(limpo) && limpo != u".." &&
               !limpo.startsWith(u"../"_s);
    };
    const QString raiz = QDir::cleanPath(projeto.caminho);
    if (projeto.naRede()) {
        const std::shared_ptr<ClienteDePasta> rede = _anfitriao.pastasEmRede().de(projeto);
        if (!rede) return nullptr;
        // The reader is a coroutine whose captures live in the function object, so whoever calls
        // it must keep that object until the read ends.
        return [rede, raiz, dentro](QString relativo) -> QCoro::Task<std::optional<QString>> {
            if (!dentro(relativo)) co_return std::nullopt;
            std::optional<QByteArray> bytes;
            try {
                bytes = co_await rede->lerInicio(raiz + u'/' + QDir::cleanPath(relativo), kLimite);
            } catch (const ErroDeEstado&) {
                // Missing, refused or unreachable: no instructions from there.
            }
            if (!bytes) co_return std::nullopt;
            co_return textoSemMarca(*bytes);
        };
    }
    if (!projeto.remoto()) return nullptr;
    // Shared by both SSH routes, which differ only in where the client comes from. A null client
    // or a state error gives no text instead of an exception.
    const auto leitura = [raiz, dentro](std::shared_ptr<ClienteSsh> cliente,
                                        QString relativo) -> QCoro::Task<std::optional<QString>> {
        if (!dentro(relativo) || !cliente) co_return std::nullopt;
        std::optional<QByteArray> bytes;
        try {
            bytes = co_await canal_sftp::ler(cliente, raiz + u'/' + QDir::cleanPath(relativo), kLimite);
        } catch (const ErroDeEstado&) {
        }
        if (!bytes) co_return std::nullopt;
        co_return textoSemMarca(*bytes);
    };
    // The conversation's own connection to the server, through its cached file channel.
    const auto proprio = _anfitriao.terminais().porId(conversaDeExecucao(conversaId));
    // Host, user and port must all match, because the conversation may be connected to a server
    // other than the project's.
    if (proprio && proprio->conectado() && proprio->host == projeto.host && proprio->usuario == projeto.usuario &&
        proprio->porta == projeto.porta) {
        // The channel is asked for at each read rather than once, so a connection that drops or
        // changes between two files is noticed.
        return [this, conversaId, projeto, leitura](QString relativo) -> QCoro::Task<std::optional<QString>> {
            const std::shared_ptr<canal_sftp::CanalAberto> canal =
                co_await sftpDaConversa(conversaId, projeto);
            std::shared_ptr<ClienteSsh> cliente;
            if (canal) cliente = canal->cliente;
            co_return co_await leitura(cliente, relativo);
        };
    }
    // Else any live connection to that server.
    const auto terminal = _anfitriao.terminais().conectadoEm(projeto.host, projeto.usuario, projeto.porta);
    // This route fixes the client when the reader is made; without a live client there is no
    // reader.
    if (!terminal || !terminal->clienteSsh()) return nullptr;
    const std::shared_ptr<ClienteSsh> cliente = terminal->clienteSsh();
    return [cliente, leitura](QString relativo) { return leitura(cliente, relativo); };
}

// Gives the conversation's file channel, opened or reused by the cache, only while its terminal is
// connected to the project's own server. Each other case, a failed opening included, answers null.
QCoro::Task<std::shared_ptr<canal_sftp::CanalAberto>> Ferramentas::sftpDaConversa(QString conversaId,
                                                                                  Projeto projeto) {
    const QString id = conversaDeExecucao(conversaId);
    AnfitriaoDasFerramentas* servicos = &_anfitriao;
    const auto terminal = servicos->terminais().porId(id);
    const std::shared_ptr<ClienteSsh> cliente = terminal ? terminal->clienteSsh() : nullptr;
    auto miraNoProjeto = [projeto](const Terminal& t) {
        return t.emSsh() && t.host == projeto.host && t.usuario == projeto.usuario && t.porta == projeto.porta;
    };
    // When the terminal is gone, disconnected or aimed elsewhere, the cached channel is dropped as
    // well, so a later call cannot be handed one to the previous server.
    if (!terminal || !cliente || !terminal->conectado() || !miraNoProjeto(*terminal)) {
        co_await _cacheSftp->invalidar(id);
        co_return std::shared_ptr<canal_sftp::CanalAberto>();
    }
    const QString dono = servicos->terminais().contaDaConexao();
    // A weak pointer lets the terminal be destroyed while the test below still exists; the lock
    // then fails and the channel counts as stale.
    const std::weak_ptr<Terminal> fraco = terminal;
    // Tells whether the channel still belongs to the present connection. The account, the terminal
    // under this id, its client and its target must all be the ones seen now; a reconnection that
    // brings a new client makes it false.
    std::function<bool()> aindaVale = [servicos, id, fraco, cliente, dono, miraNoProjeto] {
        const auto t = fraco.lock();
        return t && servicos->terminais().contaDaConexao() == dono && servicos->terminais().porId(id) == t &&
               t->conectado() && t->clienteSsh() == cliente && miraNoProjeto(*t);
    };
    std::shared_ptr<canal_sftp::CanalAberto> canal;
    try {
        canal = co_await _cacheSftp->obter(id, cliente, dono, std::move(aindaVale));
    } catch (...) {
        // Failing to open the channel is logged and answered as no channel, so an optional read of
        // instructions does not fail the turn.
        depuracao::escrever(u"[ferramentas] não foi possível abrir o subcanal SFTP atual: "_s +
                            depuracao::textoDoErro(std::current_exception()));
        co_return std::shared_ptr<canal_sftp::CanalAberto>();
    }
    co_return canal;
}

QCoro::Task<QString> Ferramentas::instrucoesDoProjetoRemoto(Zona zona, Projeto projeto, QString conversaId,
                                                            bool incluirAgents) {
    // Only SSH and network-folder projects are read, through the conversation's file
    // channel or the paired device's folder client; without either there is nothing.
    if (!projeto.remoto() && !projeto.naRede()) co_return QString();
    const auto leitor = leitorRemoto ? leitorRemoto(zona, projeto, conversaId) : nullptr;
    // Both an uninstalled hook and a place that cannot be reached end as empty text, which means
    // no instructions.
    if (!leitor) co_return QString();
    co_return co_await ferramentas::montarInstrucoesRemotas(leitor, incluirAgents);
}

// ---- Shared routines

namespace ferramentas {

QString _base(const QString& caminho) {
    static const QRegularExpression separadores(u"[/\\\\]"_s);
    // Empty parts are skipped, so "src/app/" gives "app". A path made only of separators has no
    // part left and is returned whole.
    const QStringList partes = caminho.split(separadores, Qt::SkipEmptyParts);
    return partes.isEmpty() ? caminho : partes.last();
}

QString pai(const QString& caminho) {
    const qsizetype i = std::max(caminho.lastIndexOf(u'/'), caminho.lastIndexOf(u'\\'));
    // A path with no separator, or with its only one at the start, is returned unchanged:
    // "main.cpp" and "/etc" stay, while "src/main.cpp" gives "src".
    return i <= 0 ? caminho : caminho.left(i);
}

QString cortarRotulo(const QString& texto) {
    const QString t = texto.simplified();
    // A text of 54 characters stays whole; one of 55 is cut to 51 plus the three dots, 54 in all,
    // so the result stays below the limit.
    return t.size() >= 55 ? t.left(51) + u"..."_s : t;
}

QString resumirComando(const QString& comando) {
    const QString t = comando.simplified();
    // Longer commands become 57 characters and three dots, exactly 60. Line breaks were already
    // folded into single spaces above.
    return t.size() > 60 ? t.left(57) + u"..."_s : t;
}

namespace {
// Models send numbers in several forms, so a real is cut towards zero (7.9 gives 7) and a text
// such as " 12 " is read as 12. Null, true or false, and text such as "12.5" give nothing.
std::optional<qint64> inteiroDe(const Json* valor) {
    if (!valor) return std::nullopt;
    if (valor->is_number_integer()) return valor->get<qint64>();
    if (valor->is_number()) {
        const double d = valor->get<double>();
        if (!std::isfinite(d)) return std::nullopt;
        return qint64(d);
    }
    if (valor->is_string()) {
        bool ok = false;
        const qint64 n = json::qs(*valor).trimmed().toLongLong(&ok);
        if (ok) return n;
    }
    return std::nullopt;
}
} // namespace

qint64 inteiroPositivo(const Json* valor, const QString& nome) {
    // The test comes after the conversion, so 0.5 is cut to 0 and refused like a missing value.
    const auto n = inteiroDe(valor);
    if (!n || *n <= 0)
        throw std::runtime_error(QString(nome + u" precisa ser um inteiro maior que zero."_s).toStdString());
    return *n;
}

QString textoOpcional(const Json& argumentos, const char* chave) {
    const Json* v = json::campo(argumentos, chave);
    // An explicit null counts as an absent argument; otherwise it would reach the tool as the text
    // form of null.
    return v && !v->is_null() ? json::formaDeTexto(*v) : QString();
}

Acao acaoDe(const ChamadaDeFerramenta& c, bool ok, QString rotulo, QString saida, QString detalhe) {
    return Acao{.nome = c.ferramenta->nome,
                .ok = ok,
                .rotulo = std::move(rotulo),
                .saida = std::move(saida),
                .detalhe = std::move(detalhe)};
}

qint64 limitado(const Json* valor, qint64 minimo, qint64 maximo, qint64 padrao) {
    // The default is held to the range as well. With a range of 1 to 100 and a default of 20, a
    // value of 500 gives 100 and an unreadable one gives 20. The minimum must not exceed the
    // maximum.
    return std::clamp(inteiroDe(valor).value_or(padrao), minimo, maximo);
}

QStringList conjunto(const Json& argumentos, const char* chave) {
    QStringList lista;
    const Json* v = json::campo(argumentos, chave);
    if (!v || !v->is_array()) return lista;
    for (const Json& e : *v) {
        const QString t = json::formaDeTexto(e).trimmed();
        // Duplicates are dropped after trimming and the first order is kept: " a", "b", "a" gives
        // "a", "b". An argument that is not an array gives an empty list.
        if (!t.isEmpty() && !lista.contains(t)) lista << t;
    }
    return lista;
}

// Pairs equal lines wherever they stand instead of aligning the texts. From "a b c" to "a c d",
// one word a line, two lines pair, leaving one added and one removed. A line that only moved
// counts as neither, and an empty text still counts as one empty line.
ContagemDeLinhas contarLinhas(const QString& antes, const QString& depois) {
    const QStringList velhas = antes.split(u'\n');
    const QStringList novas = depois.split(u'\n');
    QHash<QString, int> livres;
    for (const QString& l : velhas)
        ++livres[l];
    int casadas = 0;
    for (const QString& l : novas) {
        auto it = livres.find(l);
        // Each old line can be paired once, so a line repeated more often than before counts its
        // extra copies as added.
        if (it != livres.end() && *it > 0) {
            --*it;
            ++casadas;
        }
    }
    return {int(novas.size()) - casadas, int(velhas.size()) - casadas};
}

QCoro::Task<QString> montarInstrucoesRemotas(std::function<QCoro::Task<std::optional<QString>>(QString)> ler,
                                             bool incluirAgents) {
    struct Instrucao {
        const char16_t* arquivo;
        const char16_t* titulo;
    };
    // The order of this table is the order of the blocks in the answer.
    static constexpr Instrucao kArquivos[] = {
        {u".lumora/LUMORA.md", u"Instruções deste projeto"},
        {u"LUMORA.md", u"Instruções da raiz do projeto"},
        {u"AGENTS.md", u"AGENTS.md do projeto"},
        {u"CLAUDE.md", u"CLAUDE.md do projeto"},
        {u".cursorrules", u".cursorrules do projeto"},
        {u".github/copilot-instructions.md", u"Instruções Copilot do projeto"},
    };
    constexpr qsizetype kLimite = 16'000;
    QStringList blocos;
    for (const Instrucao& i : kArquivos) {
        const QString arquivo = QString::fromUtf16(i.arquivo);
        if (!incluirAgents && arquivo == u"AGENTS.md") continue;
        std::optional<QString> lido;
        // Each file has its own try, so one that cannot be read is logged and skipped while the
        // rest still contribute.
        try {
            lido = co_await ler(arquivo);
        } catch (...) {
            depuracao::escrever(u"[lumora-md-remoto] "_s + arquivo + u": "_s +
                                depuracao::textoDoErro(std::current_exception()));
            continue;
        }
        if (!lido) continue;
        // Secrets are removed before the text is cut, since a cut through the middle of one could
        // leave a piece the redactor no longer recognises.
        QString texto = RedatorDeSegredos::redigir(*lido).trimmed();
        if (texto.isEmpty()) continue;
        // The limit applies to each file, not to the sum, and the cut mark is added on top of the
        // 16,000 characters.
        if (texto.size() > kLimite) texto = texto.left(kLimite) + u"\n[... cortado ...]"_s;
        blocos << u"# "_s + QString::fromUtf16(i.titulo) + u'\n' + texto;
    }
    co_return blocos.join(u"\n\n"_s);
}

QString montarDiff(const QString& antes, const QString& depois) {
    return DiffProfissional::criar(antes, depois).serializar();
}

QString paginarSemNumero(const QString& texto, const Json& argumentos) {
    const QStringList linhas = texto.split(u'\n');
    const qint64 total = linhas.size();
    const auto inicial = inteiroDe(json::campo(argumentos, "linha_inicial"));
    const auto quantidade = inteiroDe(json::campo(argumentos, "quantidade_linhas"));
    // A text of up to 800 lines goes back whole and without the heading, provided neither argument
    // was given. Beyond that a window is taken even if none was asked for.
    if (!inicial && !quantidade && total <= 800) return texto;
    // Lines count from 1. A start past the end is pulled back to the last line, so the answer
    // shows that line rather than nothing.
    const qint64 inicio = std::clamp<qint64>(inicial.value_or(1), 1, std::max<qint64>(1, total));
    const qint64 conta = std::clamp<qint64>(quantidade.value_or(400), 1, 800);
    // With 1000 lines and no arguments the window is 1 to 400. A start of 950 would end at 1349
    // and is held to 1000, giving 51 lines.
    const qint64 fim = std::clamp<qint64>(inicio + conta - 1, 0, total);
    // The list counts from 0, hence the step back by one; both ends of the window are included.
    const QStringList janela = linhas.mid(inicio - 1, std::max<qint64>(0, fim - inicio + 1));
    return u"[Leitura com "_s + QString::number(total) + u" linhas; exibindo "_s + QString::number(inicio) +
           u'-' + QString::number(fim) + u". Use linha_inicial e quantidade_linhas para continuar.]\n"_s +
           janela.join(u'\n');
}

} // namespace ferramentas
