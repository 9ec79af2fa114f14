#include "core/projetos/atalhos_compositor.h"

#include "core/avisos/imagem_publica_aviso.h"
#include "core/base/arquivo_atomico.h"
#include "core/base/json.h"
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
#include <tuple>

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

std::optional<ComandoSalvo> ComandoSalvo::deArquivo(const QString& caminho, bool doProjeto) {
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error(json::utf8(u"não li "_s + caminho));
    const QString conteudo = QString::fromUtf8(f.readAll()).replace(u"\r\n"_s, u"\n"_s);
    return deConteudo(QFileInfo(caminho).fileName(), conteudo, doProjeto);
}

QString ComandoSalvo::aplicar(const QString& resto) const {
    static const QString marcador = u"{{argumento}}"_s;
    const QString limpo = resto.trimmed();
    if (modelo.contains(marcador)) return QString(modelo).replace(marcador, limpo);
    if (limpo.isEmpty()) return modelo;
    return modelo + u"\n\n"_s + resto;
}

QString ComandoSalvo::textoEscrito() const {
    const QString d = descricao.trimmed();
    if (!d.isEmpty()) return u"> "_s + d + u'\n' + modelo.trimmed() + u'\n';
    return modelo.trimmed() + u'\n';
}

// ---- ComandosSalvos

ComandosSalvos& ComandosSalvos::instance() {
    static ComandosSalvos c;
    return c;
}

void ComandosSalvos::reiniciarParaTeste() {
    ComandosSalvos& c = instance();
    c._itens.clear();
    ++c._geracao;
}

QString ComandosSalvos::_pastaDaConta() {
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
    const QString daConta = _pastaDaConta();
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
    co_await ArquivoAtomico::gravarTexto(QDir(_pastaDaConta()).filePath(n + u".md"_s), c.textoEscrito());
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
    const QString caminho = QDir(_pastaDaConta()).filePath(n + u".md"_s);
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

bool caminhoPublicavel(const QString& caminho) {
    static const QRegularExpression unidade(u"^[a-z]:"_s);
    const QString c = QString(caminho).replace(u'\\', u'/').toLower();
    if (c.isEmpty() || c.startsWith(u'/') || unidade.match(c).hasMatch()) return false;
    static const QSet<QString> segmentosPrivados = {u".git"_s,    u".claude"_s,        u".codex"_s,
                                                    u".gemini"_s, u"auth.json"_s,      u"node_modules"_s,
                                                    u"build"_s,   u"key.properties"_s, u"local.properties"_s};
    static const QStringList comecos = {u".env"_s, u"id_rsa"_s, u"id_ed25519"_s};
    static const QStringList finais = {u".pem"_s,      u".key"_s, u".p12"_s, u".pfx"_s,
                                       u".keystore"_s, u".jks"_s, u".db"_s,  u".sqlite"_s};
    for (const QString& s : c.split(u'/')) {
        if (s.isEmpty() || s == u".."_s || segmentosPrivados.contains(s)) return false;
        if (s.contains(u"secret"_s) || s.contains(u"credential"_s)) return false;
        for (const QString& p : comecos)
            if (s.startsWith(p)) return false;
        for (const QString& f : finais)
            if (s.endsWith(f)) return false;
    }
    return true;
}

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

} // namespace BuscaDeMencoes

// ---- AtalhosDoCompositor

namespace AtalhosDoCompositor {

namespace {

// Lower is better: a substring at position p scores (0, p); a subsequence with g letters
// skipped between its first and last match scores (1, g); none when neither.
std::optional<std::pair<int, qsizetype>> pontuar(const QString& token, const QString& alvo) {
    if (token.isEmpty()) return std::pair<int, qsizetype>{0, 0};
    const QString a = alvo.toLower();
    const qsizetype p = a.indexOf(token);
    if (p >= 0) return std::pair<int, qsizetype>{0, p};
    qsizetype i = 0, primeiro = -1, ultimo = -1;
    for (qsizetype j = 0; j < a.size() && i < token.size(); ++j) {
        if (a[j] != token[i]) continue;
        if (primeiro < 0) primeiro = j;
        ultimo = j;
        ++i;
    }
    if (i < token.size()) return std::nullopt;
    return std::pair<int, qsizetype>{1, ultimo - primeiro + 1 - token.size()};
}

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

QList<MencaoPrompt> candidatosDoMapa(const MapaDoProjeto& mapa) {
    QList<MencaoPrompt> saida;
    QSet<QString> pastasVistas;
    for (const ArquivoIndexado& a : mapa.arquivos) {
        if (!BuscaDeMencoes::caminhoPublicavel(a.caminho)) continue;
        saida << MencaoPrompt{TipoMencao::arquivo, a.caminho, a.caminho, a.caminho, QString(), mapa.raiz};
        QString pasta = a.caminho;
        for (qsizetype barra = pasta.lastIndexOf(u'/'); barra > 0; barra = pasta.lastIndexOf(u'/')) {
            pasta = pasta.left(barra);
            if (pastasVistas.contains(pasta)) break;
            pastasVistas.insert(pasta);
            saida << MencaoPrompt{TipoMencao::pasta, pasta, pasta + u'/', pasta, QString(), mapa.raiz};
        }
        // A symbol line reads "kind name · linha N": the name is its last word before the marker.
        for (const QString& linha : a.simbolos) {
            const qsizetype marca = linha.indexOf(u" · linha "_s);
            const QString s = (marca < 0 ? linha : linha.left(marca)).section(u' ', -1, -1, QString::SectionSkipEmpty);
            if (s.isEmpty()) continue;
            saida << MencaoPrompt{TipoMencao::simbolo, a.caminho + u'#' + s, s, a.caminho, s, mapa.raiz};
        }
    }
    return saida;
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
    const QString tokenMinusculo = token.toLower();

    QList<MencaoPrompt> candidatos = extras;
    if (mapa) candidatos += candidatosDoMapa(*mapa);
    if (BuscaDeMencoes::urlPublicavel(token))
        candidatos << MencaoPrompt{TipoMencao::url, token, token, QString(), QString(), QString()};

    struct Pontuado {
        std::pair<int, qsizetype> nota;
        QString chave;
        MencaoPrompt mencao;
    };
    QList<Pontuado> pontuados;
    QSet<QString> vistas;
    for (const MencaoPrompt& c : std::as_const(candidatos)) {
        const QString chave = c.chave();
        if (vistas.contains(chave)) continue;
        vistas.insert(chave);
        auto nota = pontuar(tokenMinusculo, c.rotulo);
        const QString caminho = c.caminho.isEmpty() ? c.valor : c.caminho;
        if (const auto outra = pontuar(tokenMinusculo, caminho); outra && (!nota || *outra < *nota))
            nota = outra;
        if (nota) pontuados << Pontuado{*nota, chave, c};
    }
    std::stable_sort(pontuados.begin(), pontuados.end(), [](const Pontuado& a, const Pontuado& b) {
        return std::tie(a.nota, a.chave) < std::tie(b.nota, b.chave);
    });
    MenuDoCompositor menu;
    menu.inicio = int(m.capturedStart(2)) - 1;
    menu.cursor = cursor;
    for (const Pontuado& p : std::as_const(pontuados)) {
        const QString detalhe = p.mencao.tipo == TipoMencao::simbolo ? p.mencao.caminho : QString();
        menu.sugestoes << SugestaoDoCompositor{p.mencao, tipoDaSugestao(p.mencao.tipo), p.mencao.rotulo,
                                               QString(), detalhe};
        if (menu.sugestoes.size() == kMaximoDeSugestoes) break;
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
