/*
 * Searches the chosen projects one by one, adds the personal folders and what the hosts run, then
 * merges in the configured MCP servers and removes repeated ids. `buscar` first builds the stop
 * test `_parar`, which the later steps consult between awaits, and `_rodar` runs one walk and
 * pools its result. A project that fails adds one to the failure count and the search moves on.
 * The current walk and the stop test are single fields, so one object serves one search at a time.
 */
#include "agentes_encontrados/busca_de_agentes.h"

#include "core/base/erros.h"
#include "core/base/espera_com_prazo.h"
#include "core/ssh/canal_sftp.h"
#include "core/ssh/comando_no_servidor.h"

#include <QHash>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

const QRegularExpression& padraoDeFerramenta() {
    // Unanchored, so the word may stand anywhere in the name: `backup-Claude` matches.
    static const QRegularExpression p(u"agent|claude|codex|gemini|lumora"_s,
                                      QRegularExpression::CaseInsensitiveOption);
    return p;
}

AgenteEncontrado referenciaDoHost(const QString& identidade, const QString& chave, const QString& nome) {
    AgenteEncontrado a;
    a.id = descoberta::idDeAgente(identidade, chave);
    a.nome = nome;
    a.origem = u"VPS"_s;
    a.referencia = true;
    return a;
}

} // namespace

BuscaDeAgentes::BuscaDeAgentes(AnfitriaoDaBusca anfitriao) : _h(std::move(anfitriao)) {}

void BuscaDeAgentes::cancelar() {
    _cancelada = true;
    // The walk has its own flag, which it reads before its next listing or read. An await already
    // under way is not interrupted here.
    if (_atual) _atual->cancelada = true;
}

QString BuscaDeAgentes::scriptDaSonda() {
    // The first word of each output line tells the two kinds apart. Error output is dropped, so a
    // host without one of the tools simply gives no lines for it, and each list stops at 100.
    return u"LC_ALL=C; export LC_ALL\n"
           "systemctl list-units --type=service --state=running --no-legend --plain 2>/dev/null"
           " | awk '{print \"systemd \" $1}' | head -100\n"
           "docker ps --format 'docker {{.Names}}' 2>/dev/null | head -100\n"_s;
}

QCoro::Task<> BuscaDeAgentes::_rodar(DescobertaDeAgentes& d, ResultadoDescoberta& total) {
    // Points at a walk that lives in the caller's frame, so it must be cleared before that frame
    // lets the walk go. When the walk throws, the line after the await is skipped and the handler
    // in `buscar` clears it.
    _atual = &d;
    // Covers a cancellation that came before this walk was registered and so could not reach it.
    if (_cancelada) d.cancelada = true;
    const ResultadoDescoberta r = co_await d.buscar();
    _atual = nullptr;
    total.agentes << r.agentes;
    total.parcial = total.parcial || r.parcial;
    total.falhas += r.falhas;
}

QCoro::Task<> BuscaDeAgentes::_projetoSsh(const Projeto& p, std::shared_ptr<ClienteSsh> cliente, bool mcp,
                                          bool pessoais, bool servicos, ResultadoDescoberta& total) {
    std::optional<std::shared_ptr<canal_sftp::CanalAberto>> aberto =
        co_await espera_com_prazo::comPrazo(canal_sftp::abrirCanal(cliente), kAberturaDoCanalMs);
    // Two ways to fail: the outer optional is empty when the deadline passes, and the pointer
    // inside it may be null.
    if (!aberto || !*aberto) throw ErroDePrazo(u"sftp"_s);
    std::shared_ptr<canal_sftp::CanalAberto> canal = *aberto;
    // C++ does not allow `co_await` inside a catch handler. The failure is therefore kept here,
    // the channel is closed on either path, and the failure is thrown again at the end.
    std::exception_ptr falha;
    try {
        LeitorSshDeAgentes leitor(canal, p.caminho, _h.portao);
        DescobertaDeAgentes d([this] { return !_parar(); }, leitor, mcp, p);
        co_await _rodar(d, total);
        if (pessoais && !_parar()) {
            // Over SFTP "." resolves to the folder the session starts in, which is taken as the
            // home folder.
            const std::optional<QStringList> reais = co_await espera_com_prazo::comPrazo(
                canal_sftp::caminhosReais(cliente, {u"."_s}), kCasaRemotaMs);
            if (!reais || reais->value(0).isEmpty()) throw ErroDePrazo(u"casa_remota"_s);
            // A copy of the project, so host, user and port stay the same while the path and names
            // become those of the home folder.
            Projeto casa = p;
            casa.caminho = reais->value(0);
            casa.nome = p.nome + u"/~"_s;
            casa.apelido.clear();
            LeitorSshDeAgentes daCasa(canal, casa.caminho, _h.portao);
            DescobertaDeAgentes dc([this] { return !_parar(); }, daCasa, mcp, casa, true);
            co_await _rodar(dc, total);
        }
        if (servicos && !_parar()) {
            // Asked again just before the command runs. Throwing here loses nothing already found,
            // because the walks above have added their agents to `total`, which belongs to the
            // caller.
            if (_h.sshNegado && _h.sshNegado()) throw ErroDeEstado(u"permissao"_s);
            const terminal::SaidaRemota saida = co_await terminal::executarNoServidorLimitado(
                cliente, scriptDaSonda(), kSondaMs, kSaidaDaSonda);
            if (!saida.erro.isEmpty()) throw ErroDeEstado(u"sonda"_s);
            const QString identidade = p.identidadeEstavel();
            total.agentes << leitores::servicosEncontrados(QString::fromUtf8(saida.saida), identidade);
            for (const QString& pasta : {u"/etc/cron.d"_s, u"/opt"_s}) {
                if (_parar()) break;
                LeitorSshDeAgentes doHost(canal, pasta, _h.portao);
                const QList<EntradaDeAgente> entradas = co_await doHost.listar(QString());
                // The cap counts entries as listed, before the name check, so refused names use it
                // up too.
                for (qsizetype i = 0; i < entradas.size() && i < kEntradasDoHost; ++i) {
                    if (_parar()) break;
                    const EntradaDeAgente& e = entradas[i];
                    if (!descoberta::nomeSeguro(e.nome)) continue;
                    // The two folders are read differently: a scheduled job counts when its own
                    // name matches the pattern, while in `/opt` a folder counts for what its
                    // `agents` subfolder holds.
                    if (pasta == u"/etc/cron.d") {
                        if (padraoDeFerramenta().match(e.nome).hasMatch())
                            total.agentes
                                << referenciaDoHost(identidade, pasta + u'/' + e.nome, u"cron "_s + e.nome);
                        continue;
                    }
                    if (!e.pasta) continue;
                    for (const EntradaDeAgente& agente : co_await doHost.listar(e.nome + u"/agents"_s)) {
                        if (!descoberta::nomeSeguro(agente.nome)) continue;
                        const QString caminho = u"/opt/"_s + e.nome + u"/agents/"_s + agente.nome;
                        // The full path is both the key and the visible name, so agents of the
                        // same name in two folders stay apart.
                        total.agentes << referenciaDoHost(identidade, caminho, caminho);
                    }
                }
            }
        }
    } catch (...) {
        falha = std::current_exception();
    }
    try {
        co_await canal_sftp::fecharCanal(canal);
    } catch (...) {
        // A failure from closing is reported only when nothing failed earlier, so the first cause
        // is the one that reaches the caller.
        if (!falha) falha = std::current_exception();
    }
    if (falha) std::rethrow_exception(falha);
}

QCoro::Task<ResultadoDescoberta> BuscaDeAgentes::buscar(QList<Projeto> projetos, bool mcp, bool pessoais,
                                                        bool servicos) {
    if (_h.naCercaDaSinapse && _h.naCercaDaSinapse()) throw ErroDeEstado(u"cerca_da_sinapse"_s);
    const QString conta = _h.contaDasConversas ? _h.contaDasConversas() : QString();
    const QString id = _h.idDaConta ? _h.idDaConta() : QString();
    // Compares the owner and account captured at the start with the live ones, so signing out or
    // switching account halfway stops the search just as a cancellation does.
    _parar = [this, conta, id] {
        return _cancelada || (_h.contaDasConversas && _h.contaDasConversas() != conta) ||
               (_h.idDaConta && _h.idDaConta() != id);
    };
    ResultadoDescoberta total;
    for (qsizetype i = 0; i < projetos.size() && i < kProjetos; ++i) {
        if (_parar()) break;
        Projeto p = projetos[i];
        try {
            if (!p.remoto() && !p.naRede()) {
                if (_h.normalizarDonoLocalLegado) p = _h.normalizarDonoLocalLegado(p);
                if (_parar()) break;
            }
            if (p.remoto()) {
                std::shared_ptr<ClienteSsh> cliente =
                    _h.conexaoSsh ? _h.conexaoSsh(p.host, p.usuario, p.porta) : nullptr;
                if (!cliente) throw ErroDeEstado(u"ssh_desconectado"_s);
                co_await _projetoSsh(p, cliente, mcp, pessoais, servicos, total);
            } else {
                // The path of a project on another device would be looked up on this one, so the
                // project is refused and counted as a failure.
                if (p.naRede() || (_h.daquiMesmo && !_h.daquiMesmo(p))) throw ErroDeEstado(u"aparelho"_s);
                LeitorLocalDeAgentes leitor(p.caminho, _h.portao);
                DescobertaDeAgentes d([this] { return !_parar(); }, leitor, mcp, p);
                co_await _rodar(d, total);
            }
        } catch (...) {
            // The walk is destroyed by the time this handler runs. Left as it was, the pointer
            // would make a later `cancelar` write to a dead object.
            _atual = nullptr;
            ++total.falhas;
        }
    }
    if (pessoais && !_parar()) {
        const QString casa = _h.pastaPessoal ? _h.pastaPessoal() : QString();
        if (!casa.isEmpty()) {
            Projeto daCasa;
            daCasa.caminho = casa;
            daCasa.nome = u"~"_s;
            daCasa.dono = _h.esteAparelho ? _h.esteAparelho() : QString();
            LeitorLocalDeAgentes leitor(casa, _h.portao);
            DescobertaDeAgentes d([this] { return !_parar(); }, leitor, mcp, daCasa, true);
            co_await _rodar(d, total);
        }
    }
    if (_parar()) {
        // Even finished results are dropped, so that what was found under one account is not
        // handed over under another.
        ResultadoDescoberta vazio;
        vazio.parcial = true;
        co_return vazio;
    }
    QList<AgenteEncontrado> agentes = total.agentes;
    if (!mcp) {
        agentes.removeIf([](const AgenteEncontrado& a) { return a.origem == u"MCP"; });
    } else if (_h.servidoresMcp) {
        for (const ServidorMcp& s : _h.servidoresMcp()) {
            // A configured server replaces finds of the same name read from files. The pass by id
            // below would not do it, since those ids come from the file path and this one from the
            // slug.
            agentes.removeIf(
                [&s](const AgenteEncontrado& a) { return a.origem == u"MCP" && a.nome == s.nome; });
            AgenteEncontrado a;
            a.id = descoberta::idDeAgente(u"mcp"_s, s.slug());
            a.nome = s.nome;
            a.origem = u"MCP"_s;
            // Tool names take the form `mcp__slug__tool`: slug `docs` with tool `search` gives
            // `mcp__docs__search`.
            for (const QString& f : _h.ferramentasDe ? _h.ferramentasDe(s) : QStringList())
                a.ferramentas << u"mcp__"_s + s.slug() + u"__"_s + f;
            a.mcpSlug = s.slug();
            a.referencia = !s.ligado || s.referenciaLocal;
            agentes << a;
        }
    }
    // Each id where it first appeared, carrying the last agent found with it.
    QHash<QString, qsizetype> posicao;
    QList<AgenteEncontrado> unicos;
    for (const AgenteEncontrado& a : agentes) {
        // With ids A, B, A the third agent overwrites place 0, and the list stays at two.
        if (const auto it = posicao.constFind(a.id); it != posicao.cend()) {
            unicos[*it] = a;
            continue;
        }
        posicao.insert(a.id, unicos.size());
        unicos << a;
    }
    ResultadoDescoberta r;
    r.agentes = unicos;
    // Nine projects mean that eight were searched, so the result is partial even if every walk
    // finished.
    r.parcial = total.parcial || projetos.size() > kProjetos;
    r.falhas = total.falhas;
    co_return r;
}
