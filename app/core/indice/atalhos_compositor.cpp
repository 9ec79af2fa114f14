#include "core/indice/atalhos_compositor.h"
#include "core/nucleo/cerca.h"

#include "core/avisos/imagem_publica_aviso.h"
#include "core/base/arquivo_atomico.h"
#include "core/base/json.h"
#include "core/texto/caminhos_publicaveis.h"
#include "core/texto/idioma.h"
#include "plataforma/pastas.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <QtConcurrent>
#include <algorithm>
#include <limits>
#include <numeric>
#include <tuple>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const QRegularExpression& padraoDoNome() {
    static const QRegularExpression p(u"^[a-z0-9][a-z0-9_-]{0,31}$"_s);
    return p;
}

const char* const kNomeRecusado = "O nome do comando aceita letras minúsculas, números, - e _.";

// Reads one folder's ".md" files (no recursion, links followed); a file that cannot be
// read is skipped.
QList<ComandoSalvo> lerPasta(const QString& pasta, bool doProjeto) {
    QList<ComandoSalvo> lidos;
    const QFileInfo infoDaPasta(pasta);
    if (!infoDaPasta.isDir()) return lidos;
    const QFileInfoList entradas = QDir(pasta).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& e : entradas) {
        if (!e.isFile() || !e.filePath().toLower().endsWith(u".md"_s)) continue;
        try {
            if (auto c = ComandoSalvo::deArquivo(e.filePath(), doProjeto)) lidos << *c;
        } catch (const std::exception&) {
        }
    }
    return lidos;
}

bool porNome(const ComandoSalvo& a, const ComandoSalvo& b) {
    return a.nome < b.nome;
}

} // namespace

// ---- ComandoSalvo

bool ComandoSalvo::nomeAceitavel(const QString& nome) {
    return padraoDoNome().match(nome.trimmed()).hasMatch();
}

std::optional<ComandoSalvo> ComandoSalvo::deConteudo(const QString& nomeDoArquivo, const QString& conteudo,
                                                     bool doProjeto) {
    QString nome = nomeDoArquivo;
    const qsizetype ponto = nome.lastIndexOf(u'.');
    if (ponto > 0) nome = nome.left(ponto);
    nome = nome.trimmed().toLower();
    if (!padraoDoNome().match(nome).hasMatch()) return std::nullopt;
    const QString inteiro = conteudo.trimmed();
    if (inteiro.isEmpty()) return std::nullopt;
    ComandoSalvo c;
    c.nome = nome;
    c.doProjeto = doProjeto;
    QStringList linhas = inteiro.split(u'\n');
    const QString primeira = linhas.first().trimmed();
    if (primeira.startsWith(u'>')) {
        c.descricao = primeira.mid(1).trimmed();
        linhas.removeFirst();
        c.modelo = linhas.join(u'\n').trimmed();
    } else {
        c.modelo = inteiro;
    }
    return c;
}

// The most of one saved command's file read.
constexpr qint64 kMaiorComandoSalvo = 1024 * 1024;

std::optional<ComandoSalvo> ComandoSalvo::deArquivo(const QString& caminho, bool doProjeto) {
    // A project's command file is the project's bytes: read beneath its folder, so a link that
    // leads out of it (to a key, say) is refused; the person's own follow their links. A FIFO
    // or a huge file is refused either way.
    QByteArray bytes;
    try {
        const QFileInfo info(caminho);
        bytes = doProjeto ? nucleo::Cerca(info.path()).ler(info.fileName(), kMaiorComandoSalvo)
                          : nucleo::lerArquivoEscolhido(caminho, kMaiorComandoSalvo);
    } catch (const std::runtime_error&) {
        throw std::runtime_error(json::utf8(u"não li "_s + caminho));
    }
    const QString conteudo = QString::fromUtf8(bytes).replace(u"\r\n"_s, u"\n"_s);
    return deConteudo(QFileInfo(caminho).fileName(), conteudo, doProjeto);
}

QString ComandoSalvo::aplicar(const QString& resto) const {
    static const QString marcador = u"{{argumento}}"_s;
    const QString limpo = resto.trimmed();
    if (modelo.contains(marcador)) return QString(modelo).replace(marcador, limpo);
    if (limpo.isEmpty()) return modelo;
    return modelo + u"\n\n"_s + limpo;
}

QString ComandoSalvo::textoEscrito() const {
    const QString d = descricao.trimmed();
    if (!d.isEmpty()) return u"> "_s + d + u'\n' + modelo.trimmed() + u'\n';
    return modelo.trimmed() + u'\n';
}

// ---- ComandosSalvos

QString ComandosSalvos::pastaDaContaParaTeste() {
    const QString pasta = pastas::noSuporte(u"comandos"_s);
    QDir().mkpath(pasta);
    return pasta;
}

void ComandosSalvos::_definir(QList<ComandoSalvo> itens) {
    std::stable_sort(itens.begin(), itens.end(), porNome);
    _itens = std::move(itens);
    Q_EMIT mudou();
}

QCoro::Task<QList<ComandoSalvo>> ComandosSalvos::carregar(std::optional<Projeto> projeto) {
    const quint64 geracao = ++_geracao;
    const QString daConta = pastaDaContaParaTeste();
    // Only a project whose folder is on this disk has commands here: an SSH project's
    // path names a folder of the server, which this computer must not read as its own.
    QString doProjeto;
    if (projeto && !projeto->remoto() && !projeto->naRede() && !projeto->caminho.trimmed().isEmpty())
        doProjeto = QDir(projeto->caminho).filePath(u".lumora/comandos"_s);
    auto ler = [daConta, doProjeto] {
        QMap<QString, ComandoSalvo> porNome;
        for (const ComandoSalvo& c : lerPasta(daConta, false))
            porNome.insert(c.nome, c);
        if (!doProjeto.isEmpty()) {
            // Files of a cloned repository never replace the person's own templates.
            for (const ComandoSalvo& c : lerPasta(doProjeto, true)) {
                const auto existente = porNome.constFind(c.nome);
                if (existente != porNome.cend() && !existente->doProjeto) continue;
                porNome.insert(c.nome, c);
            }
        }
        return QList<ComandoSalvo>(porNome.cbegin(), porNome.cend());
    };
    QList<ComandoSalvo> lidos = co_await QtConcurrent::run(ler);
    std::stable_sort(lidos.begin(), lidos.end(), porNome);
    // A load that ends after a newer one started (a quick project switch) is not the
    // list of the project shown now.
    if (geracao == _geracao) _definir(lidos);
    co_return lidos;
}

QCoro::Task<ComandoSalvo> ComandosSalvos::salvar(QString descricao, QString nome, QString texto) {
    const QString n = nome.trimmed().toLower();
    if (!padraoDoNome().match(n).hasMatch()) throw json::ErroDeFormato(kNomeRecusado);
    if (texto.trimmed().isEmpty()) throw json::ErroDeFormato("O comando precisa de um texto.");
    ComandoSalvo c;
    c.nome = n;
    c.modelo = texto.trimmed();
    c.descricao = descricao.trimmed();
    co_await ArquivoAtomico::gravarTexto(QDir(pastaDaContaParaTeste()).filePath(n + u".md"_s),
                                         c.textoEscrito());
    // The list now has the saved command; a load that was running must not undo it.
    ++_geracao;
    QList<ComandoSalvo> itens;
    for (const ComandoSalvo& outro : std::as_const(_itens))
        if (outro.nome != n) itens << outro;
    itens << c;
    _definir(std::move(itens));
    co_return c;
}

QCoro::Task<> ComandosSalvos::remover(QString nome) {
    const QString n = nome.trimmed().toLower();
    // The same rule as salvar: a name never leads out of the folder.
    if (!padraoDoNome().match(n).hasMatch()) throw json::ErroDeFormato(kNomeRecusado);
    const QString caminho = QDir(pastaDaContaParaTeste()).filePath(n + u".md"_s);
    if (QFileInfo(caminho).isFile() && !QFile::remove(caminho))
        throw std::runtime_error(json::utf8(u"não apaguei "_s + caminho));
    ++_geracao;
    QList<ComandoSalvo> itens;
    for (const ComandoSalvo& outro : std::as_const(_itens))
        if (outro.nome != n) itens << outro;
    _definir(std::move(itens));
    co_return;
}

// ---- BuscaDeMencoes

namespace BuscaDeMencoes {

bool urlPublicavel(const QString& texto) {
    const QUrl url(texto.trimmed(), QUrl::StrictMode);
    if (!url.isValid()) return false;
    const QString esquema = url.scheme().toLower();
    if (esquema != u"http"_s && esquema != u"https"_s) return false;
    const QString host = url.host().toLower();
    if (host.isEmpty() || !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment()) return false;
    // A mention is read and handed to the model: addresses of this computer or of the
    // internal network are never offered nor read.
    if (host == u"localhost"_s || host.endsWith(u".localhost"_s) || host.endsWith(u".local"_s) ||
        host.endsWith(u".internal"_s))
        return false;
    QHostAddress ip;
    if (ip.setAddress(host) && !ImagensPublicasDosAvisos::publico(ip)) return false;
    return true;
}

namespace {

// pontuar on texts already lower-cased.
// The score of a non-empty query that is no substring of the target: each of its characters
// looked for after the previous hit.
std::optional<int> pontuarLetraALetra(QStringView q, QStringView a) {
    const char16_t* alvo = a.utf16();
    const qsizetype tamanho = a.size();
    qsizetype anterior = -1;
    qint64 lacunas = 0;
    for (qsizetype i = 0; i < q.size();) {
        // One code point: a surrogate pair is looked up whole.
        const qsizetype n = (q[i].isHighSurrogate() && i + 1 < q.size()) ? 2 : 1;
        qsizetype achado = anterior + 1;
        if (n == 1) {
            const char16_t letra = q[i].unicode();
            while (achado < tamanho && alvo[achado] != letra)
                ++achado;
            if (achado == tamanho) return std::nullopt;
        } else {
            achado = a.indexOf(q.mid(i, n), achado);
            if (achado < 0) return std::nullopt;
        }
        lacunas += achado - anterior - 1;
        anterior = achado;
        i += n;
    }
    return int(100 + lacunas + a.size());
}

std::optional<int> pontuarMinusculos(QStringView q, QStringView a) {
    if (q.isEmpty()) return 1000 + int(a.size());
    const qsizetype p = a.indexOf(q);
    if (p >= 0) return int(p + a.size() - q.size());
    return pontuarLetraALetra(q, a);
}

} // namespace

std::optional<int> pontuar(const QString& consulta, const QString& alvo) {
    return pontuarMinusculos(consulta.toLower(), alvo.toLower());
}

} // namespace BuscaDeMencoes

// The candidates of a map: distinct by key (the first of a key kept), in two segments a search
// reads as one. `base` holds those of the map it was built for and is shared, never changed, by
// the maps updated from it; `recentes` holds those of the files changed since, and `apagados`
// the base's candidates those files took back. An update so copies only what changed; once the
// recent ones outgrow a share of the base, a fresh build is made instead.
struct MapaDoProjeto::Candidatos {
    // Candidates, each with its lower-cased scored text and the index of its key, numbered by the
    // scored text's length (shortest first), and an index of their characters so a keystroke
    // scores only the few candidates that can reach the best eight.
    struct Segmento {
        QList<MencaoPrompt> mencoes;
        QStringList alvos;
        QStringList chaves;
        QHash<QString, qsizetype> porChave;
        // Per candidate: which character classes its text holds (one bit each)...
        std::vector<quint64> classes;
        // ...which pairs of adjacent characters (hashed to 256 bits)...
        std::vector<std::array<quint64, 4>> pares;
        // ...and where each class first occurs (kClasses per candidate, capped at 255).
        std::vector<quint8> primeiras;
        // Per pair of classes (64 × 64), the candidates holding it, shortest first, and beside
        // each where in it the pair first occurs (capped at 255).
        std::vector<std::vector<quint32>> porPar = std::vector<std::vector<quint32>>(64 * 64);
        std::vector<std::vector<quint8>> posicoesDoPar = std::vector<std::vector<quint8>>(64 * 64);
    };

    QString raiz;
    // How many publishable files each folder holds (at any depth): a folder is a candidate while
    // it holds one.
    QHash<QString, int> arquivosPorPasta;
    std::shared_ptr<const Segmento> base;
    std::shared_ptr<const Segmento> recentes; // none while no file changed
    QSet<qsizetype> apagados;                 // indices in `base`

    // The segment and index of the candidate a key names, if any.
    std::optional<std::pair<const Segmento*, qsizetype>> vivo(const QString& chave) const {
        if (recentes)
            if (const auto it = recentes->porChave.constFind(chave); it != recentes->porChave.cend())
                return std::pair{recentes.get(), *it};
        if (const auto it = base->porChave.constFind(chave);
            it != base->porChave.cend() && !apagados.contains(*it))
            return std::pair{base.get(), *it};
        return std::nullopt;
    }

    static constexpr int kClasses = 64;
    static int classe(char16_t c) {
        if (c >= u'a' && c <= u'z') return c - u'a';
        if (c >= u'0' && c <= u'9') return 26 + (c - u'0');
        return 36 + int(c % 28);
    }
    static std::size_t par(char16_t a, char16_t b) { return (std::size_t(a) * 31u + std::size_t(b)) & 255u; }
    static std::size_t parDeClasses(char16_t a, char16_t b) {
        return std::size_t(classe(a)) * 64 + std::size_t(classe(b));
    }
};

namespace {

struct Pontuado {
    int nota;
    const QString* chave;
    const MencaoPrompt* mencao;
};

// The best 8 so far, kept sorted (score, then key): a keystroke over a large map never
// collects every match.
class Melhores {
public:
    void oferecer(int nota, const QString* chave, const MencaoPrompt* mencao) {
        const int n = AtalhosDoCompositor::kMaximoDeSugestoes;
        if (_itens.size() == n && !antes(nota, *chave, _itens.back())) return;
        Pontuado p{nota, chave, mencao};
        auto it = std::upper_bound(_itens.begin(), _itens.end(), p, [](const Pontuado& a, const Pontuado& b) {
            return a.nota != b.nota ? a.nota < b.nota : *a.chave < *b.chave;
        });
        _itens.insert(it, p);
        if (_itens.size() > n) _itens.pop_back();
    }
    bool cheio() const { return int(_itens.size()) == AtalhosDoCompositor::kMaximoDeSugestoes; }
    int piorNota() const { return _itens.back().nota; }
    QList<MencaoPrompt> lista() const {
        QList<MencaoPrompt> r;
        for (const Pontuado& p : _itens)
            r << *p.mencao;
        return r;
    }

private:
    static bool antes(int nota, const QString& chave, const Pontuado& b) {
        return nota != b.nota ? nota < b.nota : chave < *b.chave;
    }
    std::vector<Pontuado> _itens;
};

QString alvoDe(const MencaoPrompt& m) {
    return (m.rotulo + u' ' + m.caminho).toLower();
}

// The folders holding a file, outermost first.
QStringList pastasDe(const QString& caminho) {
    const QStringList partes = QString(caminho).replace(u'\\', u'/').split(u'/');
    QStringList pastas;
    QString pasta;
    for (qsizetype i = 0; i + 1 < partes.size(); ++i) {
        pasta = i == 0 ? partes[0] : pasta + u'/' + partes[i];
        pastas << pasta;
    }
    return pastas;
}

// One file's candidates, none for a path that is not publishable: the file, then its symbols.
void mencoesDoArquivo(const ArquivoIndexado& a, const QString& raiz, QList<MencaoPrompt>& mencoes) {
    if (!caminhos_publicaveis::publicavel(a.caminho)) return;
    mencoes << MencaoPrompt{TipoMencao::arquivo, a.caminho, a.caminho, a.caminho, QString(), raiz};
    for (const QString& linha : a.simbolos) {
        const QString s = inteligencia_projeto::nomeDoSimbolo(linha);
        if (s.isEmpty()) continue;
        mencoes << MencaoPrompt{TipoMencao::simbolo, a.caminho + u'#' + s, s, a.caminho, s, raiz};
    }
}

MencaoPrompt mencaoDaPasta(const QString& p, const QString& raiz) {
    return MencaoPrompt{TipoMencao::pasta, p, p + u'/', p, QString(), raiz};
}

// The map's candidates in the order they are offered: files (each followed by its symbols),
// then the folders holding them.
QList<MencaoPrompt> mencoesDoMapa(const MapaDoProjeto& mapa) {
    QList<MencaoPrompt> mencoes;
    QList<QString> pastas;
    QSet<QString> pastasVistas;
    for (const ArquivoIndexado& a : mapa.arquivos) {
        if (!caminhos_publicaveis::publicavel(a.caminho)) continue;
        mencoesDoArquivo(a, mapa.raiz, mencoes);
        for (const QString& pasta : pastasDe(a.caminho))
            if (!pastasVistas.contains(pasta)) {
                pastasVistas.insert(pasta);
                pastas << pasta;
            }
    }
    for (const QString& p : std::as_const(pastas))
        mencoes << mencaoDaPasta(p, mapa.raiz);
    return mencoes;
}

// Numbers distinct candidates by their scored text's length (shortest first, ties in the order
// given) and indexes their characters. With `velho`, the first `deVelho.size()` are its
// candidates `deVelho[i]` (in its order): their index is taken from it, not read again.
std::shared_ptr<MapaDoProjeto::Candidatos::Segmento>
indexar(QList<MencaoPrompt> distintas, const QStringList& alvos, const QStringList& chaves,
        const MapaDoProjeto::Candidatos::Segmento* velho = nullptr,
        const std::vector<quint32>& deVelho = {}) {
    using C = MapaDoProjeto::Candidatos;
    std::vector<qsizetype> ordem(distintas.size());
    std::iota(ordem.begin(), ordem.end(), qsizetype(0));
    std::stable_sort(ordem.begin(), ordem.end(),
                     [&alvos](qsizetype a, qsizetype b) { return alvos[a].size() < alvos[b].size(); });
    auto c = std::make_shared<C::Segmento>();
    const std::size_t n = ordem.size();
    c->mencoes.reserve(qsizetype(n));
    c->alvos.reserve(qsizetype(n));
    c->chaves.reserve(qsizetype(n));
    c->porChave.reserve(qsizetype(n));
    c->classes.assign(n, 0);
    c->pares.assign(n, {});
    c->primeiras.assign(n * C::kClasses, 255);
    std::array<quint64, 64> vistos{};
    // Where each of the previous candidates kept now stands.
    std::vector<qint32> paraNovo(velho ? std::size_t(velho->alvos.size()) : 0, -1);
    // The pairs of the candidates read here, merged below into the lists taken from `velho`.
    std::vector<std::vector<std::pair<quint32, quint8>>> paresNovos(velho ? 64 * 64 : 0);
    for (std::size_t novo = 0; novo < n; ++novo) {
        const qsizetype i = ordem[novo];
        c->porChave.insert(chaves[i], qsizetype(novo));
        if (velho && std::size_t(i) < deVelho.size()) {
            const std::size_t v = deVelho[std::size_t(i)];
            paraNovo[v] = qint32(novo);
            c->classes[novo] = velho->classes[v];
            c->pares[novo] = velho->pares[v];
            std::copy_n(velho->primeiras.data() + v * C::kClasses, C::kClasses,
                        c->primeiras.data() + novo * C::kClasses);
            c->mencoes << std::move(distintas[i]);
            c->alvos << alvos[i];
            c->chaves << chaves[i];
            continue;
        }
        const QString& alvo = alvos[i];
        quint64& classes = c->classes[novo];
        auto& pares = c->pares[novo];
        quint8* primeiras = c->primeiras.data() + novo * C::kClasses;
        for (qsizetype k = 0; k < alvo.size(); ++k) {
            const int cl = C::classe(alvo[k].unicode());
            if (!(classes & (quint64(1) << cl))) {
                classes |= quint64(1) << cl;
                primeiras[cl] = quint8(std::min<qsizetype>(k, 255));
            }
            if (k + 1 < alvo.size()) {
                const std::size_t h = C::par(alvo[k].unicode(), alvo[k + 1].unicode());
                pares[h >> 6] |= quint64(1) << (h & 63);
                // Numbered by length: each list comes out shortest first.
                const std::size_t pc = C::parDeClasses(alvo[k].unicode(), alvo[k + 1].unicode());
                if (!(vistos[pc >> 6] & (quint64(1) << (pc & 63)))) {
                    vistos[pc >> 6] |= quint64(1) << (pc & 63);
                    const quint8 posicao = quint8(std::min<qsizetype>(k, 255));
                    if (velho) {
                        paresNovos[pc].emplace_back(quint32(novo), posicao);
                    } else {
                        c->porPar[pc].push_back(quint32(novo));
                        c->posicoesDoPar[pc].push_back(posicao);
                    }
                }
            }
        }
        vistos.fill(0);
        c->mencoes << std::move(distintas[i]);
        c->alvos << alvo;
        c->chaves << chaves[i];
    }
    if (velho) {
        // The kept candidates keep their order among themselves, so each list renumbered stays
        // shortest first; the new entries are merged in.
        for (std::size_t pc = 0; pc < velho->porPar.size(); ++pc) {
            const std::vector<quint32>& lista = velho->porPar[pc];
            const std::vector<quint8>& posicoes = velho->posicoesDoPar[pc];
            const std::vector<std::pair<quint32, quint8>>& novos = paresNovos[pc];
            std::vector<quint32>& destino = c->porPar[pc];
            std::vector<quint8>& destinoDasPosicoes = c->posicoesDoPar[pc];
            destino.reserve(lista.size() + novos.size());
            destinoDasPosicoes.reserve(lista.size() + novos.size());
            std::size_t b = 0;
            for (std::size_t a = 0; a < lista.size(); ++a) {
                const qint32 onde = paraNovo[lista[a]];
                if (onde < 0) continue;
                for (; b < novos.size() && novos[b].first < quint32(onde); ++b) {
                    destino.push_back(novos[b].first);
                    destinoDasPosicoes.push_back(novos[b].second);
                }
                destino.push_back(quint32(onde));
                destinoDasPosicoes.push_back(posicoes[a]);
            }
            for (; b < novos.size(); ++b) {
                destino.push_back(novos[b].first);
                destinoDasPosicoes.push_back(novos[b].second);
            }
        }
    }
    return c;
}

std::shared_ptr<const MapaDoProjeto::Candidatos> montarCandidatos(const MapaDoProjeto& mapa) {
    QList<MencaoPrompt> todas = mencoesDoMapa(mapa);
    // Distinct by key, the first one given kept.
    QList<MencaoPrompt> distintas;
    QStringList alvos, chaves;
    QSet<QString> vistas;
    distintas.reserve(todas.size());
    for (MencaoPrompt& m : todas) {
        QString chave = m.chave();
        if (vistas.contains(chave)) continue;
        vistas.insert(chave);
        alvos << alvoDe(m);
        chaves << std::move(chave);
        distintas << std::move(m);
    }
    auto c = std::make_shared<MapaDoProjeto::Candidatos>();
    c->base = indexar(std::move(distintas), alvos, chaves);
    c->raiz = mapa.raiz;
    for (const ArquivoIndexado& a : mapa.arquivos)
        if (caminhos_publicaveis::publicavel(a.caminho))
            for (const QString& pasta : pastasDe(a.caminho))
                ++c->arquivosPorPasta[pasta];
    return c;
}

// The files of `novo` that are not in `anterior` as they are there (`entram`) and the paths of
// `anterior` whose file left or changed (`saem`). Both maps list their files in one order, so
// they are walked side by side; where they part, by path.
void compararArquivos(const MapaDoProjeto& anterior, const MapaDoProjeto& novo,
                      QHash<QString, const ArquivoIndexado*>& deAntes, QList<const ArquivoIndexado*>& entram,
                      QSet<QString>& saem) {
    // What a file gives as candidates: its path and its symbol lines.
    const auto mesmos = [](const ArquivoIndexado& a, const ArquivoIndexado& b) {
        return a.caminho == b.caminho && a.simbolos == b.simbolos;
    };
    const QList<ArquivoIndexado>& velhos = anterior.arquivos;
    const QList<ArquivoIndexado>& novos = novo.arquivos;
    qsizetype i = 0;
    while (i < velhos.size() && i < novos.size() && mesmos(velhos[i], novos[i]))
        ++i;
    qsizetype fimVelho = velhos.size(), fimNovo = novos.size();
    while (fimVelho > i && fimNovo > i && mesmos(velhos[fimVelho - 1], novos[fimNovo - 1])) {
        --fimVelho;
        --fimNovo;
    }
    // Between the common start and the common end, matched by path.
    for (qsizetype k = i; k < fimVelho; ++k)
        deAntes.insert(velhos[k].caminho, &velhos[k]);
    QSet<QString> ficam;
    for (qsizetype k = i; k < fimNovo; ++k) {
        const ArquivoIndexado& a = novos[k];
        const auto it = deAntes.constFind(a.caminho);
        if (it != deAntes.cend()) {
            ficam.insert(a.caminho);
            if ((*it)->simbolos == a.simbolos) continue;
            saem.insert(a.caminho);
        }
        entram << &a;
    }
    for (auto it = deAntes.cbegin(); it != deAntes.cend(); ++it)
        if (!ficam.contains(it.key())) saem.insert(it.key());
}

// The previous map's candidates with those of the files that changed, left or came (and of the
// folders that emptied or appeared) replaced: the shared base is kept, those it loses are marked
// and the recent segment is made again from its own previous one, so the work grows with what
// changed. None when a fresh build is the safer or cheaper way: another root, many changed
// files, a recent segment grown past a share of the base, or a new key that an unchanged file
// already gives.
std::shared_ptr<const MapaDoProjeto::Candidatos> atualizarCandidatos(const MapaDoProjeto::Candidatos& velho,
                                                                     const MapaDoProjeto& anterior,
                                                                     const MapaDoProjeto& novo) {
    using Segmento = MapaDoProjeto::Candidatos::Segmento;
    if (velho.raiz != novo.raiz || anterior.raiz != novo.raiz) return nullptr;
    QHash<QString, const ArquivoIndexado*> deAntes;
    QList<const ArquivoIndexado*> entram;
    QSet<QString> saem;
    compararArquivos(anterior, novo, deAntes, entram, saem);
    const qsizetype kMuitos = std::max<qsizetype>(64, anterior.arquivos.size() / 4);
    if (saem.size() + entram.size() > kMuitos) return nullptr;

    QHash<QString, int> porPasta = velho.arquivosPorPasta;
    QSet<QString> pastasQueSaem;
    for (const QString& caminho : std::as_const(saem)) {
        if (!caminhos_publicaveis::publicavel(caminho)) continue;
        for (const QString& pasta : pastasDe(caminho)) {
            auto it = porPasta.find(pasta);
            if (it == porPasta.end()) return nullptr;
            if (--*it == 0) {
                porPasta.erase(it);
                pastasQueSaem.insert(pasta);
            }
        }
    }
    QList<MencaoPrompt> novas;
    QStringList pastasQueEntram;
    for (const ArquivoIndexado* a : std::as_const(entram)) {
        mencoesDoArquivo(*a, novo.raiz, novas);
        if (!caminhos_publicaveis::publicavel(a->caminho)) continue;
        for (const QString& pasta : pastasDe(a->caminho))
            if (++porPasta[pasta] == 1) pastasQueEntram << pasta;
    }
    for (const QString& pasta : std::as_const(pastasQueEntram)) {
        // A folder that emptied and filled again keeps its candidate.
        if (!pastasQueSaem.remove(pasta)) novas << mencaoDaPasta(pasta, novo.raiz);
    }

    // What leaves: the candidates the previous files gave and the folders that emptied, found
    // by their keys in the segment that holds them now.
    QList<MencaoPrompt> queSaem;
    for (const QString& caminho : std::as_const(saem))
        mencoesDoArquivo(**deAntes.constFind(caminho), anterior.raiz, queSaem);
    for (const QString& pasta : std::as_const(pastasQueSaem))
        queSaem << mencaoDaPasta(pasta, anterior.raiz);
    QSet<qsizetype> apagados = velho.apagados;
    QSet<qsizetype> saemDosRecentes;
    QSet<QString> chavesQueSaem;
    for (const MencaoPrompt& m : std::as_const(queSaem)) {
        QString chave = m.chave();
        if (const auto onde = velho.vivo(chave))
            (onde->first == velho.base.get() ? apagados : saemDosRecentes).insert(onde->second);
        chavesQueSaem.insert(std::move(chave));
    }

    QList<MencaoPrompt> distintas;
    QStringList alvos, chaves;
    std::vector<quint32> deVelho;
    const Segmento* recentes = velho.recentes.get();
    const qsizetype n = recentes ? recentes->mencoes.size() : 0;
    distintas.reserve(n + novas.size());
    deVelho.reserve(std::size_t(n));
    for (qsizetype i = 0; i < n; ++i) {
        if (saemDosRecentes.contains(i)) continue;
        distintas << recentes->mencoes[i];
        alvos << recentes->alvos[i];
        chaves << recentes->chaves[i];
        deVelho.push_back(quint32(i));
    }
    QSet<QString> vistas;
    for (MencaoPrompt& m : novas) {
        QString chave = m.chave();
        if (vistas.contains(chave)) continue;
        // A file's key can only be that file's; if an unchanged one gives it, which one a fresh
        // build keeps depends on their order: that build is made instead.
        if (!chavesQueSaem.contains(chave) && velho.vivo(chave)) return nullptr;
        vistas.insert(chave);
        alvos << alvoDe(m);
        chaves << std::move(chave);
        distintas << std::move(m);
    }
    // Past a share of the base, a search pays for the recent segment and the marks on every
    // keystroke: a fresh build is due (about once every few hundred changed files).
    const qsizetype naBase = velho.base->mencoes.size();
    const qsizetype kTeto = std::max<qsizetype>(1024, naBase / 32);
    if (distintas.size() > kTeto || apagados.size() > kTeto) return nullptr;

    auto c = std::make_shared<MapaDoProjeto::Candidatos>();
    c->raiz = novo.raiz;
    c->base = velho.base;
    c->apagados = std::move(apagados);
    c->arquivosPorPasta = std::move(porPasta);
    if (!distintas.isEmpty()) c->recentes = indexar(std::move(distintas), alvos, chaves, recentes, deVelho);
    return c;
}

std::shared_ptr<const MapaDoProjeto::Candidatos> candidatosDoMapa(const MapaDoProjeto& mapa) {
    if (!mapa.candidatos) mapa.candidatos = montarCandidatos(mapa);
    return mapa.candidatos;
}

// Offers the candidates of one segment a query can place among the best eight. No candidate scores
// below its lower bound: a substring at p scores p + length - the query's length, and each
// of the query's characters at k occurs at p + k or later, so p is at least the class's
// first position - k, and likewise where each of the query's class pairs first stands in it
// (kept in the pair lists); a match that is no substring (one of the query's adjacent pairs
// missing) scores at least 100 + length + the characters' amount. The shortest candidates are
// scored first, as long as they come (a common query fills the eight among them and stops
// once the next length alone is worse); then the possible substrings, through the lists of the
// query's pairs, are scored by increasing bound; then the rest, letter by letter, while a bound
// can still reach the eighth best (a tie might enter by its key, so only a worse bound stops).
// The result is the one scoring every candidate gives.
void oferecerDoSegmento(const QString& q, const MapaDoProjeto::Candidatos::Segmento& c,
                        const QSet<qsizetype>& escondidos, const QSet<qsizetype>& apagados,
                        Melhores& melhores) {
    using C = MapaDoProjeto::Candidatos;
    const auto fora = [&](qsizetype i) {
        return (!escondidos.isEmpty() && escondidos.contains(i)) ||
               (!apagados.isEmpty() && apagados.contains(i));
    };
    const qsizetype n = c.alvos.size();
    if (q.isEmpty()) {
        // Every candidate scores 1000 + its length, and they are numbered by length.
        for (qsizetype i = 0; i < n; ++i) {
            if (melhores.cheio() && 1000 + c.alvos[i].size() > melhores.piorNota()) break;
            if (fora(i)) continue;
            melhores.oferecer(int(1000 + c.alvos[i].size()), &c.chaves[i], &c.mencoes[i]);
        }
        return;
    }
    quint64 classesDaConsulta = 0;
    std::vector<int> classes(q.size());
    for (qsizetype k = 0; k < q.size(); ++k) {
        classes[k] = C::classe(q[k].unicode());
        classesDaConsulta |= quint64(1) << classes[k];
    }
    std::vector<std::size_t> pares;
    for (qsizetype k = 0; k + 1 < q.size(); ++k)
        pares.push_back(C::par(q[k].unicode(), q[k + 1].unicode()));
    const auto todosOsPares = [&](qsizetype i) {
        const auto& p = c.pares[std::size_t(i)];
        for (const std::size_t h : pares)
            if (!(p[h >> 6] & (quint64(1) << (h & 63)))) return false;
        return true;
    };
    // Each class of the query once, at its first offset (a later one bounds less).
    std::vector<std::pair<int, qsizetype>> classesUmaVez;
    for (qsizetype k = 0; k < q.size(); ++k)
        if (std::none_of(classesUmaVez.begin(), classesUmaVez.end(),
                         [&](const auto& p) { return p.first == classes[k]; }))
            classesUmaVez.emplace_back(classes[k], k);
    // Stops reading once past `bastante` (what already rules the candidate out).
    const auto avancoAte = [&](qsizetype i, qsizetype bastante) {
        const quint8* primeiras = c.primeiras.data() + std::size_t(i) * C::kClasses;
        qsizetype avanco = 0;
        for (const auto& [classe, k] : classesUmaVez) {
            avanco = std::max<qsizetype>(avanco, qsizetype(primeiras[classe]) - k);
            if (avanco > bastante) break;
        }
        return avanco;
    };
    const auto avancoDe = [&](qsizetype i) { return avancoAte(i, std::numeric_limits<qsizetype>::max()); };
    const auto piso = [&](qsizetype i) -> qsizetype {
        const qsizetype tamanho = c.alvos[i].size();
        return todosOsPares(i) ? tamanho - q.size() + avancoDe(i) : 100 + tamanho + avancoDe(i);
    };
    // `semSubstring`: the index proved the query is no substring of this candidate.
    const auto pontuar = [&](qsizetype i, bool semSubstring = false) {
        if (fora(i)) return;
        const auto nota = semSubstring ? BuscaDeMencoes::pontuarLetraALetra(q, c.alvos[i])
                                       : BuscaDeMencoes::pontuarMinusculos(q, c.alvos[i]);
        if (nota) melhores.oferecer(*nota, &c.chaves[i], &c.mencoes[i]);
    };
    // No candidate scores below its length minus the query's, and they are numbered by length.
    const auto alemDoFim = [&](qsizetype i) {
        return melhores.cheio() && c.alvos[i].size() - q.size() > melhores.piorNota();
    };

    // The shortest sixteenth, at most 2,048.
    const qsizetype kPrimeiros = std::min<qsizetype>(2048, n / 16);
    qsizetype i = 0;
    for (; i < n && i < kPrimeiros; ++i) {
        if (alemDoFim(i)) return;
        if ((c.classes[std::size_t(i)] & classesDaConsulta) != classesDaConsulta) continue;
        if (melhores.cheio() && piso(i) > melhores.piorNota()) continue;
        pontuar(i);
    }

    if (i >= n) return;

    // The rest in two walks, each stopping once its bound alone is worse than the eighth best;
    // what they keep is scored by increasing bound. A match that is a substring holds all the
    // query's pairs: it is in the shortest of their lists (numbered by length, so that list is
    // shortest first). Any other match scores at least 100 + its length.
    struct Limite {
        quint32 indice;
        quint32 piso;
    };
    constexpr quint32 kTeto = 4095;
    std::vector<Limite> possiveis;
    std::vector<quint32> contagem(kTeto + 2, 0);
    const auto guardar = [&](qsizetype j, qsizetype p) {
        // The eighth best so far only gets better: what cannot beat it now never will.
        if (melhores.cheio() && p > melhores.piorNota()) return;
        const quint32 limitado = quint32(std::clamp<qsizetype>(p, 0, kTeto));
        possiveis.push_back({quint32(j), limitado});
        ++contagem[limitado + 1];
    };
    // Scores what was kept by increasing bound until a bound alone is worse than the eighth best.
    const auto pontuarPossiveis = [&](bool semSubstring) {
        for (std::size_t b = 1; b < contagem.size(); ++b)
            contagem[b] += contagem[b - 1];
        std::vector<Limite> ordenados(possiveis.size());
        for (const Limite& l : possiveis)
            ordenados[contagem[l.piso]++] = l;
        for (const Limite& l : ordenados) {
            // A capped bound says only "at least the cap": those are all scored.
            if (melhores.cheio() && l.piso<kTeto&& int(l.piso)> melhores.piorNota()) break;
            pontuar(qsizetype(l.indice), semSubstring);
        }
        possiveis.clear();
        std::fill(contagem.begin(), contagem.end(), 0);
    };
    const qsizetype inicio = i;
    // Each of the query's class pairs, with its offset in the query: a substring at p has the
    // pair at offset k at p + k, so p is at least where the candidate first holds it - k.
    struct ParDaConsulta {
        const std::vector<quint32>* lista;
        const std::vector<quint8>* posicoes;
        qsizetype deslocamento;
        std::size_t cursor;
    };
    std::vector<ParDaConsulta> paresDeClasses;
    for (qsizetype k = 0; k + 1 < q.size(); ++k) {
        const std::size_t pc = C::parDeClasses(q[k].unicode(), q[k + 1].unicode());
        paresDeClasses.push_back({&c.porPar[pc], &c.posicoesDoPar[pc], k, 0});
    }
    // A candidate is taken as a possible substring when it is in the shortest of those lists and
    // holds all the query's hashed pairs: the second walk leaves out exactly those.
    const ParDaConsulta* guia = nullptr;
    for (const ParDaConsulta& p : paresDeClasses)
        if (!guia || p.lista->size() < guia->lista->size()) guia = &p;
    const std::vector<quint32>* lista = guia ? guia->lista : nullptr;
    // Asked in increasing order of j: a cursor crosses the list once.
    std::size_t cursorDaLista = 0;
    const auto possivelSubstring = [&](qsizetype j) {
        while (cursorDaLista < lista->size() && (*lista)[cursorDaLista] < quint32(j))
            ++cursorDaLista;
        return cursorDaLista < lista->size() && (*lista)[cursorDaLista] == quint32(j) && todosOsPares(j);
    };
    // Where candidate j stands in a pair's list, from that list's cursor on (the walk asks in
    // increasing order, so each list is crossed once, by growing leaps); -1 when not in it.
    const auto posicaoNoPar = [](ParDaConsulta& p, quint32 j) -> int {
        const std::vector<quint32>& l = *p.lista;
        std::size_t de = p.cursor, ate = p.cursor, salto = 1;
        while (ate < l.size() && l[ate] < j) {
            de = ate + 1;
            ate = de + salto;
            salto <<= 1;
        }
        const auto it = std::lower_bound(l.begin() + qsizetype(de),
                                         l.begin() + qsizetype(std::min(ate + 1, l.size())), j);
        p.cursor = std::size_t(it - l.begin());
        if (it == l.end() || *it != j) return -1;
        return (*p.posicoes)[p.cursor];
    };
    if (lista) {
        const std::size_t desde =
            std::size_t(std::lower_bound(lista->begin(), lista->end(), quint32(inicio)) - lista->begin());
        for (std::size_t g = desde; g < lista->size(); ++g) {
            const qsizetype j = qsizetype((*lista)[g]);
            if (alemDoFim(j)) break;
            const qsizetype tamanho = c.alvos[j].size();
            // The least a substring here can start at, from the guiding pair alone first: when
            // neither a substring nor any other match can reach the eighth best, nothing more is read.
            qsizetype inicioMinimo = qsizetype((*guia->posicoes)[g]) - guia->deslocamento;
            if (melhores.cheio() &&
                std::min(tamanho - q.size() + inicioMinimo, 100 + tamanho) > melhores.piorNota())
                continue;
            if ((c.classes[std::size_t(j)] & classesDaConsulta) != classesDaConsulta || !todosOsPares(j))
                continue;
            bool emTodos = true;
            for (ParDaConsulta& p : paresDeClasses) {
                if (&p == guia) continue;
                const int pos = posicaoNoPar(p, quint32(j));
                if (pos < 0) {
                    emTodos = false;
                    break;
                }
                inicioMinimo = std::max<qsizetype>(inicioMinimo, pos - p.deslocamento);
            }
            // Without one of the query's class pairs it is no substring: only a match letter by
            // letter. What the lists prove is checked before the candidate's own positions are read.
            const qsizetype comoSubstring = emTodos ? tamanho - q.size() + inicioMinimo : 100 + tamanho;
            if (melhores.cheio() && std::min(comoSubstring, 100 + tamanho) > melhores.piorNota()) continue;
            const qsizetype avanco = avancoDe(j);
            const qsizetype letraALetra = 100 + tamanho + avanco;
            guardar(j, emTodos ? std::min(tamanho - q.size() + std::max(avanco, inicioMinimo), letraALetra)
                               : letraALetra);
        }
    }
    // The possible substrings are scored before the second walk: the eighth best they give
    // usually ends that walk at once.
    pontuarPossiveis(false);
    // Without pairs (one letter) every match may be a substring: only the length bounds them.
    const qsizetype acima = pares.empty() ? -q.size() : 100;
    for (qsizetype j = inicio; j < n; ++j) {
        const qsizetype tamanho = c.alvos[j].size();
        if (melhores.cheio() && acima + tamanho > melhores.piorNota()) break;
        if ((c.classes[std::size_t(j)] & classesDaConsulta) != classesDaConsulta) continue;
        // A one-letter query's substrings are found here too (it has no pairs).
        if (lista && possivelSubstring(j)) continue;
        const qsizetype base = pares.empty() ? tamanho - 1 : 100 + tamanho;
        const qsizetype bastante =
            melhores.cheio() ? melhores.piorNota() - base : std::numeric_limits<qsizetype>::max();
        guardar(j, base + avancoAte(j, bastante));
    }
    // With pairs, what the second walk kept is no substring (the possible ones were left out).
    pontuarPossiveis(lista != nullptr);
}

// The composer's own candidates first: one with a project file's key hides that file; then
// the map's; then a typed address. One per key, the first one given.
QList<MencaoPrompt> buscarComMapa(const QString& consulta, const QList<MencaoPrompt>& extras,
                                  const MapaDoProjeto* mapa, const std::optional<MencaoPrompt>& url) {
    const QString q = consulta.toLower();
    Melhores melhores;
    QSet<QString> vistas;
    QStringList chavesExtras, alvosExtras;
    for (const MencaoPrompt& m : extras) {
        chavesExtras << m.chave();
        alvosExtras << alvoDe(m);
    }
    for (qsizetype i = 0; i < extras.size(); ++i) {
        if (vistas.contains(chavesExtras[i])) continue;
        vistas.insert(chavesExtras[i]);
        if (const auto nota = BuscaDeMencoes::pontuarMinusculos(q, alvosExtras[i]))
            melhores.oferecer(*nota, &chavesExtras[i], &extras[i]);
    }
    std::shared_ptr<const MapaDoProjeto::Candidatos> doMapa;
    if (mapa) {
        doMapa = candidatosDoMapa(*mapa);
        // The base, then the recent segment, each without what the composer's own hide.
        QSet<qsizetype> daBase, dosRecentes;
        for (const QString& k : std::as_const(vistas))
            if (const auto onde = doMapa->vivo(k))
                (onde->first == doMapa->base.get() ? daBase : dosRecentes).insert(onde->second);
        oferecerDoSegmento(q, *doMapa->base, daBase, doMapa->apagados, melhores);
        if (doMapa->recentes) oferecerDoSegmento(q, *doMapa->recentes, dosRecentes, {}, melhores);
    }
    QString chaveDaUrl;
    QString alvoDaUrl;
    if (url) {
        chaveDaUrl = url->chave();
        alvoDaUrl = alvoDe(*url);
        const bool noMapa = doMapa && doMapa->vivo(chaveDaUrl);
        if (!vistas.contains(chaveDaUrl) && !noMapa)
            if (const auto nota = BuscaDeMencoes::pontuarMinusculos(q, alvoDaUrl))
                melhores.oferecer(*nota, &chaveDaUrl, &*url);
    }
    // Every pointer kept reaches into the lists above, alive until here.
    return melhores.lista();
}

} // namespace

namespace BuscaDeMencoes {

QList<MencaoPrompt> buscar(const QString& consulta, const QList<MencaoPrompt>& candidatos) {
    return buscarComMapa(consulta, candidatos, nullptr, std::nullopt);
}

QList<MencaoPrompt> candidatosDoMapa(const MapaDoProjeto& mapa) {
    return mencoesDoMapa(mapa);
}

void prepararCandidatos(const MapaDoProjeto& mapa) {
    ::candidatosDoMapa(mapa);
}

bool prepararAPartirDe(const MapaDoProjeto& anterior, const MapaDoProjeto& novo) {
    if (novo.candidatos) return true;
    if (!anterior.candidatos) return false;
    auto c = atualizarCandidatos(*anterior.candidatos, anterior, novo);
    if (!c) return false;
    novo.candidatos = std::move(c);
    return true;
}

} // namespace BuscaDeMencoes

// ---- AtalhosDoCompositor

namespace AtalhosDoCompositor {

namespace {

TipoSugestao tipoDaSugestao(TipoMencao t) {
    switch (t) {
    case TipoMencao::arquivo:
        return TipoSugestao::arquivo;
    case TipoMencao::simbolo:
        return TipoSugestao::simbolo;
    default:
        return TipoSugestao::mencao;
    }
}

} // namespace

MenuDoCompositor sugerir(const QList<ComandoSalvo>& comandos, int cursor, const QList<MencaoPrompt>& extras,
                         const MapaDoProjeto* mapa, const QString& texto) {
    if (cursor < 0 || cursor > texto.size()) return {};
    const QString antes = texto.left(cursor);

    static const QRegularExpression barra(u"^/([a-z0-9_-]*)$"_s);
    if (const auto m = barra.match(antes); m.hasMatch()) {
        const QString digitado = m.captured(1);
        MenuDoCompositor menu;
        menu.inicio = 0;
        menu.cursor = cursor;
        for (const ComandoSalvo& c : comandos) {
            if (!c.nome.startsWith(digitado)) continue;
            QString detalhe = c.descricao;
            // Project commands come from files of the project's repository: always said so.
            if (c.doProjeto)
                detalhe = detalhe.isEmpty() ? idioma::t(u"do projeto"_s)
                                            : idioma::t(u"do projeto"_s) + u" · "_s + detalhe;
            menu.sugestoes << SugestaoDoCompositor{std::nullopt, TipoSugestao::comando, u"/"_s + c.nome,
                                                   u"/"_s + c.nome + u' ', detalhe};
            if (menu.sugestoes.size() == kMaximoDeSugestoes) break;
        }
        return menu.vazio() ? MenuDoCompositor{} : menu;
    }

    static const QRegularExpression arroba(u"(^|\\s)@([^\\s@]*)$"_s);
    const auto m = arroba.match(antes);
    if (!m.hasMatch()) return {};
    const QString token = m.captured(2);

    std::optional<MencaoPrompt> url;
    if (BuscaDeMencoes::urlPublicavel(token))
        url = MencaoPrompt{TipoMencao::url, token, token, QString(), QString(), QString()};
    const QList<MencaoPrompt> achadas = buscarComMapa(token, extras, mapa, url);

    MenuDoCompositor menu;
    menu.inicio = std::max(0, cursor - int(token.size()) - 1);
    menu.cursor = cursor;
    for (const MencaoPrompt& p : achadas) {
        const QString detalhe = p.tipo == TipoMencao::simbolo ? p.caminho : QString();
        const QString inserir = u'@' + (p.caminho.isEmpty() ? p.rotulo : p.caminho) + u' ';
        menu.sugestoes << SugestaoDoCompositor{p, tipoDaSugestao(p.tipo), p.rotulo, inserir, detalhe};
    }
    return menu.vazio() ? MenuDoCompositor{} : menu;
}

TextoAplicado aplicar(const QString& texto, const MenuDoCompositor& menu,
                      const SugestaoDoCompositor& sugestao) {
    const int inicio = std::clamp(menu.inicio, 0, int(texto.size()));
    const int cursor = std::clamp(menu.cursor, inicio, int(texto.size()));
    return {texto.left(inicio) + sugestao.insercao + texto.mid(cursor),
            inicio + int(sugestao.insercao.size())};
}

QString expandir(const QString& texto, const QList<ComandoSalvo>& comandos) {
    static const QRegularExpression padrao(u"^\\s*/([a-z0-9_-]+)(?:[ \\t]+([\\s\\S]*))?$"_s);
    const auto m = padrao.match(texto);
    if (!m.hasMatch()) return texto;
    const QString nome = m.captured(1);
    for (const ComandoSalvo& c : comandos)
        if (c.nome == nome) return c.aplicar(m.captured(2));
    return texto;
}

} // namespace AtalhosDoCompositor
