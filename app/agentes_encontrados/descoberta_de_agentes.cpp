/*
 * Walks one root folder level by level and gathers agents from rule files, agent and skill files
 * and MCP configurations. `buscar` takes folders from a queue, and `_projeto` reads one folder and
 * returns its rule sources, which are handed down to the subfolders. Listings and reads go through
 * `_listar` and `_ler`, which keep the budgets and turn errors into a count. Once a stop condition
 * holds, both give back nothing, so the walk ends with what it has and is marked partial. In
 * personal mode only the root is visited.
 */
#include "agentes_encontrados/descoberta_de_agentes.h"

#include "core/base/relogio.h"

#include <QQueue>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {

QString juntar(const QString& a, const QString& b) {
    // The root is the empty path, so results never begin with a slash because of it: "" and "src"
    // give "src", then "src" and "lib" give "src/lib".
    return a.isEmpty() ? b : a + u'/' + b;
}

QString origemDe(const Projeto& p) {
    return p.remoto() ? u"VPS"_s : u"PC"_s;
}

const QSet<QString>& pulados() {
    // Compared exactly, case included: `build` is skipped and `Build` is walked.
    static const QSet<QString> nomes{u".git"_s,   u"node_modules"_s, u"build"_s,      u"dist"_s,
                                     u"vendor"_s, u".dart_tool"_s,   u".pub-cache"_s, u".gradle"_s,
                                     u".venv"_s,  u"venv"_s,         u"Library"_s,    u"AppData"_s};
    return nomes;
}

bool vazio(const QString& texto) {
    return texto.trimmed().isEmpty();
}

} // namespace

DescobertaDeAgentes::DescobertaDeAgentes(std::function<bool()> continuar, LeitorDeAgentes& leitor, bool mcp,
                                         Projeto projeto, bool somentePessoal)
    : _continuar(std::move(continuar)), _leitor(leitor), _mcp(mcp), _raiz(std::move(projeto)),
      _somentePessoal(somentePessoal) {}

bool DescobertaDeAgentes::_parar() const {
    if (cancelada || limiteAtingido) return true;
    // Time is counted from the start of `buscar`. It is checked between steps, so one slow read
    // can run past the limit.
    if (relogio::agoraMs() - _inicioMs >= kTempoMs) return true;
    return _continuar && !_continuar();
}

QCoro::Task<ResultadoDescoberta> DescobertaDeAgentes::buscar() {
    // Set before anything else, because each listing and read measures its time budget from here.
    _inicioMs = relogio::agoraMs();
    if (_somentePessoal) {
        co_await _projeto(QString(), {}, true);
    } else {
        struct Passo {
            QString caminho;
            int profundidade;
            QList<FonteDeRegras> herdadas;
        };
        // First in, first out: shallow folders are finished before deeper ones, so they are the
        // ones covered when a budget runs out.
        QQueue<Passo> fila;
        fila.enqueue({QString(), 0, {}});
        while (!fila.isEmpty() && !cancelada && !limiteAtingido &&
               relogio::agoraMs() - _inicioMs < kTempoMs) {
            if (_continuar && !_continuar()) break;
            const Passo passo = fila.dequeue();
            const QList<FonteDeRegras> fontes = co_await _projeto(passo.caminho, passo.herdadas, false);
            // A folder at the greatest depth is still read; only its subfolders are left out.
            if (passo.profundidade >= kProfundidade) continue;
            for (const EntradaDeAgente& e : co_await _listar(passo.caminho)) {
                // Hidden folders are not walked. The ones that matter, such as `.claude`, are
                // reached by fixed paths in `_projeto`.
                if (!e.pasta || e.nome.startsWith(u'.') || pulados().contains(e.nome) ||
                    !descoberta::_segmentoSeguro(e.nome))
                    continue;
                // `fontes` holds the inherited sources followed by this folder's own, so parents
                // stay first at every depth.
                fila.enqueue({juntar(passo.caminho, e.nome), passo.profundidade + 1, fontes});
            }
        }
    }
    ResultadoDescoberta r;
    r.agentes = _encontrados;
    // Asked once more at the end, so a walk whose time ran out during its last step is partial as
    // well.
    r.parcial = _parar();
    r.falhas = int(falhas);
    co_return r;
}

QCoro::Task<QList<EntradaDeAgente>> DescobertaDeAgentes::_listar(QString caminho) {
    if (_parar()) co_return {};
    // Counted before the attempt, so a listing that fails uses the budget too. Exactly
    // `kListagens` are tried, and the next request ends the walk.
    if (++listagens > kListagens) {
        limiteAtingido = true;
        co_return {};
    }
    try {
        // The await has to stay inside the try: returning the task unawaited would let its errors
        // escape the count.
        co_return co_await _leitor.listar(caminho);
    } catch (...) {
        ++falhas;
        co_return {};
    }
}

QCoro::Task<std::optional<QString>> DescobertaDeAgentes::_ler(QString caminho) {
    if (_parar()) co_return std::nullopt;
    // The count rises only after a text comes back, so the many fixed paths that do not exist cost
    // nothing here.
    if (arquivosLidos >= kArquivos) {
        limiteAtingido = true;
        co_return std::nullopt;
    }
    try {
        std::optional<QString> texto = co_await _leitor.ler(caminho);
        if (!texto) co_return std::nullopt;
        ++arquivosLidos;
        // Measured in UTF-8 bytes, not QString units: "é" is one unit and two bytes.
        const qint64 tamanho = texto->toUtf8().size();
        // Passing either size limit ends the whole walk, not just this read, and the text is not
        // used.
        if (tamanho > kBytesDoArquivo || bytesLidos + tamanho > kBytesNoTotal) {
            limiteAtingido = true;
            co_return std::nullopt;
        }
        bytesLidos += tamanho;
        co_return texto;
    } catch (...) {
        ++falhas;
        co_return std::nullopt;
    }
}

QCoro::Task<QList<FonteDeRegras>> DescobertaDeAgentes::_projeto(QString caminho,
                                                                QList<FonteDeRegras> herdadas, bool pessoal) {
    QList<FonteDeRegras> fontes = herdadas;
    // Tells this folder's own sources from inherited ones. A folder with inherited rules alone
    // gets no rules agent, which would only repeat its parent's.
    qsizetype proprias = 0;
    QStringList arquivos;
    // In the personal folder these loose names are not read, only the files inside the tools' own
    // folders.
    if (!pessoal) arquivos << u"AGENTS.md"_s << u"CLAUDE.md"_s << u"GEMINI.md"_s;
    arquivos << u".codex/AGENTS.md"_s << u".claude/CLAUDE.md"_s << u".github/copilot-instructions.md"_s;
    for (const QString& arquivo : arquivos) {
        const QString alvo = juntar(caminho, arquivo);
        const std::optional<QString> texto = co_await _ler(alvo);
        if (texto && !vazio(*texto)) {
            // Redacted before it is stored, so subfolders and agents that receive the source get
            // the redacted text.
            fontes.append({alvo, descoberta::redigirRegras(*texto)});
            ++proprias;
        }
    }
    const QString regrasCursor = juntar(caminho, u".cursor/rules"_s);
    for (const EntradaDeAgente& e : co_await _listar(regrasCursor)) {
        if (e.pasta || !descoberta::_segmentoSeguro(e.nome)) continue;
        if (!e.nome.endsWith(u".md"_s) && !e.nome.endsWith(u".mdc"_s)) continue;
        const QString alvo = regrasCursor + u'/' + e.nome;
        const std::optional<QString> texto = co_await _ler(alvo);
        if (texto) {
            fontes.append({alvo, descoberta::redigirRegras(*texto)});
            ++proprias;
        }
    }

    // A subfolder starts as a copy of the root, then loses the fields that describe the root
    // itself.
    Projeto daPasta = _raiz;
    if (!caminho.isEmpty()) {
        // A root that already ends in a slash gets no second one: "/" and "srv" give "/srv".
        daPasta.caminho = _raiz.caminho.endsWith(u'/') ? QString(_raiz.caminho + caminho)
                                                       : QString(_raiz.caminho + u'/' + caminho);
        daPasta.nome = _raiz.nome + u'/' + caminho;
        daPasta.apelido.clear();
        daPasta.ficha.clear();
        daPasta.impressao.clear();
        daPasta.pastaEstado.reset();
    }
    const QString identidade = _raiz.identidadeEstavel();
    if (proprias > 0) {
        AgenteEncontrado a;
        // Ids join the root's identity with a relative path, so they do not depend on file
        // contents and editing a rule keeps the id. The `/regras` ending marks the folder's rules
        // as a find of their own.
        a.id = descoberta::idDeAgente(identidade, caminho + u"/regras"_s);
        a.nome = projeto::nomeVisivel(daPasta);
        a.origem = origemDe(_raiz);
        a.projeto = daPasta;
        a.fontes = fontes;
        _encontrados << a;
    }
    // Only this folder's own sources (and those it inherited) go with each agent file.
    for (const QString& pasta : {u".claude/agents"_s, u".claude/skills"_s, u".codex/skills"_s}) {
        const QString dentro = juntar(caminho, pasta);
        for (const EntradaDeAgente& e : co_await _listar(dentro)) {
            if (!descoberta::_segmentoSeguro(e.nome)) continue;
            QString arquivo;
            if (e.pasta) {
                // Under a skills folder each skill is a folder with a `SKILL.md`; under
                // `.claude/agents` only files count.
                if (!pasta.endsWith(u"skills"_s)) continue;
                arquivo = dentro + u'/' + e.nome + u"/SKILL.md"_s;
            } else if (e.nome.endsWith(u".md"_s)) {
                arquivo = dentro + u'/' + e.nome;
            } else {
                continue;
            }
            const std::optional<QString> lido = co_await _ler(arquivo);
            if (!lido || vazio(*lido)) continue;
            // Name and tools are read from the redacted text, so a secret taken out there cannot
            // come back through a field.
            const QString texto = descoberta::redigirRegras(*lido);
            QString nome = descoberta::_campo(texto, u"name"_s);
            // Without a usable `name` field the entry's own name serves: `reviewer.md` becomes
            // `reviewer`, and a skill takes its folder's name.
            if (nome.isEmpty() || nome.size() > 100 || !descoberta::nomeSeguro(nome)) {
                nome = e.nome;
                if (nome.endsWith(u".md"_s)) nome.chop(3);
            }
            AgenteEncontrado a;
            a.id = descoberta::idDeAgente(identidade, arquivo);
            a.nome = nome;
            a.origem = origemDe(_raiz);
            a.projeto = daPasta;
            a.fontes = fontes;
            // The agent's own file goes last, after the rules of its folder and parents, and
            // `regras` keeps that order.
            a.fontes.append({arquivo, texto});
            a.ferramentas = descoberta::_ferramentas(texto);
            _encontrados << a;
        }
    }
    if (_mcp) {
        QStringList configuracoes{u".mcp.json"_s, u"claude_desktop_config.json"_s, u".cursor/mcp.json"_s,
                                  u".vscode/mcp.json"_s, u".codex/config.toml"_s};
        if (pessoal)
            configuracoes << u".claude.json"_s << u".config/Claude/claude_desktop_config.json"_s
                          << u"Library/Application Support/Claude/claude_desktop_config.json"_s
                          << u"AppData/Roaming/Claude/claude_desktop_config.json"_s;
        for (const QString& arquivo : configuracoes) {
            const QString alvo = juntar(caminho, arquivo);
            const std::optional<QString> texto = co_await _ler(alvo);
            if (!texto) continue;
            // Only the names leave this loop; the configuration text is not stored with the agent.
            for (const QString& nome : descoberta::nomesMcp(*texto, arquivo.endsWith(u".toml"_s))) {
                AgenteEncontrado a;
                // The file's path is part of the id, so one server named in two files gives two
                // finds.
                a.id = descoberta::idDeAgente(identidade, alvo + u'/' + nome);
                a.nome = nome;
                a.origem = u"MCP"_s;
                a.referencia = true;
                a.detalhe = _raiz.caminho + u'/' + alvo;
                _encontrados << a;
            }
        }
    }
    co_return fontes;
}
