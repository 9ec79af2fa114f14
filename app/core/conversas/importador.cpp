#include "core/conversas/importador.h"

#include "core/base/depuracao.h"
#include "core/conversas/identidade_importada_legada.h"

#include <QCoro/QCoroFuture>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QString sha256(const QString& texto) {
    return QString::fromLatin1(QCryptographicHash::hash(texto.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// The first of the keys whose value is present and not blank, trimmed (a non-text value
// by its text form).
std::optional<QString> primeiroTexto(const Json& o, std::initializer_list<const char*> chaves) {
    if (!o.is_object()) return std::nullopt;
    for (const char* k : chaves) {
        const Json* v = json::campo(o, k);
        if (!v) continue;
        const QString t = v->is_string() ? json::qs(*v) : json::formaDeTexto(*v);
        if (!t.trimmed().isEmpty()) return t.trimmed();
    }
    return std::nullopt;
}

QString idDaSessao(const Json& evento, const QString& fonte) {
    if (fonte == u"codex" && json::qs(evento.value("type", Json())) == u"session_meta") {
        const Json* carga = json::campo(evento, "payload");
        if (carga && carga->is_object())
            return primeiroTexto(*carga, {"id", "session_id"}).value_or(QString());
    }
    return primeiroTexto(evento, {"sessionId", "session_id", "conversationId"}).value_or(QString());
}

void acrescentar(QList<Fala>& lista, const std::optional<Fala>& fala) {
    if (!fala) return;
    const QString texto = fala->texto.trimmed();
    if (!texto.isEmpty()) lista << Fala{fala->papel, texto};
}

std::optional<ConversaDeFora> montar(const Importador::_Fonte& fonte, const QString& caminho,
                                     const QString& sessao, const QList<Fala>& falas,
                                     const QList<Fala>& legadas, const std::optional<QString>& titulo) {
    if (falas.isEmpty()) return std::nullopt;
    ConversaDeFora c;
    c.fonte = fonte.id;
    c.nomeDaFonte = fonte.nome;
    c.caminho = caminho;
    c.falas = falas;
    if (titulo && !titulo->trimmed().isEmpty()) {
        c.titulo = titulo->trimmed();
    } else {
        const auto usuario =
            std::find_if(falas.begin(), falas.end(), [](const Fala& f) { return f.papel == u"user"; });
        c.titulo = Importador::resumoParaTeste(usuario != falas.end() ? usuario->texto : falas.first().texto);
    }
    if (sessao.isEmpty()) {
        c.id = ConversaDeFora::assinatura(falas);
        c.idLegado = ConversaDeFora::assinatura(legadas);
    } else {
        c.id = sessao;
    }
    c.modificadaEm = QFileInfo(caminho).lastModified().toUTC();
    return c;
}

// The next line of `f` into `linha`; false (and `linha` empty) for a line longer than the
// cap, which is read through in pieces and dropped.
bool lerLinhaLimitada(QFile& f, QByteArray& linha) {
    linha.clear();
    bool longa = false;
    char bloco[64 * 1024];
    while (true) {
        const qint64 n = f.readLine(bloco, sizeof bloco);
        if (n < 0 && f.error() != QFileDevice::NoError)
            throw std::runtime_error(f.errorString().toStdString());
        if (n <= 0) break;
        if (!longa && linha.size() + n > Importador::kMaximoDaLinha) {
            longa = true;
            linha.clear();
        }
        if (!longa) linha.append(bloco, n);
        if (bloco[n - 1] == '\n') break;
    }
    return !longa;
}

std::optional<ConversaDeFora> lerJsonl(const Importador::_Fonte& fonte, const QString& caminho) {
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error(f.errorString().toStdString());
    LeitorDeFalasDoHistorico leitor(fonte.id);
    QList<Fala> falas, legadas;
    std::optional<QString> titulo;
    QString sessao;
    // Line by line: a long history is never held whole, nor a line past the cap.
    QByteArray bruta;
    while (!f.atEnd()) {
        if (!lerLinhaLimitada(f, bruta)) continue;
        const QString linha = QString::fromUtf8(bruta).trimmed();
        if (linha.isEmpty()) continue;
        const auto valor = json::tentarLer(linha.toUtf8(), falas_importadas::kProfundidadeMaxima);
        if (!valor || !valor->is_object()) continue;
        if (!titulo) titulo = primeiroTexto(*valor, {"aiTitle", "thread_name", "title"});
        if (sessao.isEmpty()) sessao = idDaSessao(*valor, fonte.id);
        acrescentar(legadas, IdentidadeLegadaDaImportacao::mensagemDoEvento(*valor, fonte.id));
        acrescentar(falas, leitor.ler(*valor));
    }
    return montar(fonte, caminho, sessao, falas, legadas, titulo);
}

std::optional<ConversaDeFora> lerJsonCompleto(const Importador::_Fonte& fonte, const QString& caminho) {
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error(f.errorString().toStdString());
    if (f.size() > Importador::kMaximoDoArquivoJson) throw std::runtime_error("arquivo grande demais");
    const QByteArray bytes = f.read(Importador::kMaximoDoArquivoJson + 1);
    if (bytes.size() > Importador::kMaximoDoArquivoJson) throw std::runtime_error("arquivo grande demais");
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString texto = utf8.decode(bytes);
    if (utf8.hasError()) throw std::runtime_error("não é UTF-8 válido");
    const Json valor = json::ler(texto.toUtf8().toStdString(), falas_importadas::kProfundidadeMaxima);
    if (!valor.is_object()) return std::nullopt;
    const Json* lista = nullptr;
    for (const char* k : {"messages", "history", "turns"})
        if ((lista = json::campo(valor, k))) break;
    if (!lista || !lista->is_array()) return std::nullopt;
    QList<Fala> falas, legadas;
    for (const Json& e : *lista) {
        if (!e.is_object()) continue;
        acrescentar(legadas, IdentidadeLegadaDaImportacao::mensagemGenerica(e));
        acrescentar(falas, falaVisivelDoHistorico(e));
    }
    const QString sessao = primeiroTexto(valor, {"sessionId", "session_id", "id"}).value_or(QString());
    return montar(fonte, caminho, sessao, falas, legadas, primeiroTexto(valor, {"title", "name", "summary"}));
}

// The oldest identity form: any stable integer hash of the path.
qint64 hashDoCaminho(const QString& caminho) {
    qint32 h = 0;
    for (const QChar c : caminho)
        h = static_cast<qint32>(31u * static_cast<quint32>(h) + c.unicode());
    return std::abs(static_cast<qint64>(h));
}

} // namespace

QString ConversaDeFora::normalizar(const QString& texto) {
    static const QRegularExpression espacos(u"\\s+"_s);
    return QString(texto).replace(espacos, u" "_s).trimmed();
}

QString ConversaDeFora::assinatura(const QList<Fala>& falas) {
    QStringList partes;
    for (const Fala& f : falas)
        partes << f.papel + QChar(0) + normalizar(f.texto);
    return sha256(partes.join(QChar(1)));
}

QString ConversaDeFora::chaveEstavel() const {
    const QString chave = id.trimmed().toLower();
    return chave.isEmpty() ? assinaturaConteudo() : chave;
}

QString Importador::homeParaTeste() {
    const QString home = qEnvironmentVariable("HOME");
    return home.isEmpty() ? u"/"_s : home;
}

QList<Importador::_Fonte> Importador::fontesParaTeste() {
    const QString h = homeParaTeste();
    const auto junto = [](const QString& a, const QString& b) -> QString {
        return a.endsWith(u'/') ? QString(a + b) : QString(a + u"/"_s + b);
    };
    const QString dadosAplicativo = junto(junto(h, u"Library"_s), u"Application Support"_s);
    return {
        {u"claude-code"_s, u"Claude Code"_s, {junto(junto(h, u".claude"_s), u"projects"_s)}, {u".jsonl"_s}},
        {u"codex"_s, u"OpenAI Codex"_s, {junto(junto(h, u".codex"_s), u"sessions"_s)}, {u".jsonl"_s}},
        {u"gemini-cli"_s,
         u"Google Gemini CLI"_s,
         {junto(junto(h, u".gemini"_s), u"tmp"_s), junto(junto(h, u".gemini"_s), u"history"_s),
          junto(dadosAplicativo, u"gemini-cli"_s)},
         {u".json"_s, u".jsonl"_s}},
    };
}

QStringList Importador::_arquivosDe(const _Fonte& fonte) {
    QStringList arquivos;
    QSet<QString> vistos;
    for (const QString& pasta : fonte.pastas) {
        const QFileInfo info(pasta);
        if (!info.isDir()) continue;
        if (!info.isReadable() || !info.isExecutable()) {
            depuracao::escrever(u"[importador] não examinei "_s + pasta + u": sem permissão de leitura"_s);
            continue;
        }
        // Subfolders are entered, symbolic links are not followed.
        QDirIterator it(pasta, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            const QFileInfo f = it.fileInfo();
            if (f.isSymLink() || !f.isFile()) continue;
            const QString nome = f.fileName().toLower();
            const qsizetype ponto = nome.lastIndexOf(u'.');
            if (ponto < 0 || !fonte.extensoes.contains(nome.mid(ponto))) continue;
            if (fonte.id == u"gemini-cli" && !nome.contains(u"session"_s) && !nome.contains(u"chat"_s) &&
                !nome.contains(u"history"_s))
                continue;
            const QString absoluto = f.absoluteFilePath();
            if (vistos.contains(absoluto)) continue;
            vistos.insert(absoluto);
            arquivos << absoluto;
        }
    }
    return arquivos;
}

QString Importador::resumoParaTeste(const QString& texto) {
    const QString t = ConversaDeFora::normalizar(texto);
    return t.size() > 60 ? t.left(60) + u"..."_s : t;
}

std::optional<ConversaDeFora> Importador::_lerArquivo(const _Fonte& fonte, const QString& caminho) {
    try {
        if (caminho.toLower().endsWith(u".json"_s)) return lerJsonCompleto(fonte, caminho);
        return lerJsonl(fonte, caminho);
    } catch (const std::exception& e) {
        depuracao::escrever(u"[importador] não li "_s + caminho + u": "_s + QString::fromUtf8(e.what()));
    } catch (...) {
        depuracao::escrever(u"[importador] não li "_s + caminho + u": "_s +
                            depuracao::textoDoErro(std::current_exception()));
    }
    return std::nullopt;
}

QCoro::Task<QList<FonteDeImportacao>> Importador::procurar() const {
    auto listar = QtConcurrent::run([] {
        QList<FonteDeImportacao> achadas;
        for (const _Fonte& f : fontesParaTeste()) {
            const qsizetype n = _arquivosDe(f).size();
            if (n > 0) achadas << FonteDeImportacao{f.id, f.nome, static_cast<int>(n)};
        }
        return achadas;
    });
    co_return co_await std::move(listar);
}

QCoro::Task<QList<ConversaDeFora>> Importador::ler(QString fonteId) const {
    std::optional<_Fonte> fonte;
    for (const _Fonte& f : fontesParaTeste())
        if (f.id == fonteId) fonte = f;
    if (!fonte) co_return {};
    // Off the interface thread, one file after the other.
    const _Fonte escolhida = *fonte;
    auto ordenar = QtConcurrent::run([escolhida] {
        struct Arquivo {
            QString caminho;
            QDateTime em;
        };
        QList<Arquivo> arquivos;
        for (const QString& c : _arquivosDe(escolhida))
            arquivos << Arquivo{c, QFileInfo(c).lastModified().toUTC()};
        std::stable_sort(arquivos.begin(), arquivos.end(),
                         [](const Arquivo& a, const Arquivo& b) { return a.em > b.em; });
        QStringList caminhos;
        for (qsizetype i = 0; i < arquivos.size() && i < kArquivosPorLeitura; ++i)
            caminhos << arquivos[i].caminho;
        return caminhos;
    });
    const QStringList caminhos = co_await std::move(ordenar);
    QList<ConversaDeFora> conversas;
    for (const QString& caminho : caminhos) {
        auto leitura = QtConcurrent::run([escolhida, caminho] { return _lerArquivo(escolhida, caminho); });
        const std::optional<ConversaDeFora> c = co_await std::move(leitura);
        if (c && !c->falas.isEmpty()) conversas << *c;
    }
    co_return conversas;
}

QString Importador::_idComChave(const QString& fonte, const QString& chave,
                                const std::optional<QString>& conta) {
    const QString parteDaConta = conta ? u"conta/"_s + conta->trimmed().toLower() + u"/"_s : QString();
    return u"imp-"_s + sha256(u"lumora-import/v2/"_s + parteDaConta + fonte + u"/"_s + chave).left(40);
}

QString Importador::idLocal(const ConversaDeFora& conversa, std::optional<QString> conta) {
    return _idComChave(conversa.fonte, conversa.chaveEstavel(), conta);
}

QStringList Importador::idsCompativeis(const ConversaDeFora& conversa, const QString& conta) {
    QStringList ids;
    QStringList chaves{conversa.chaveEstavel()};
    if (conversa.idLegado) chaves << *conversa.idLegado;
    for (const QString& chave : chaves) {
        ids << _idComChave(conversa.fonte, chave, conta);
        ids << _idComChave(conversa.fonte, chave, std::nullopt);
        ids << _idComChave(conversa.fonte, chave, QString());
    }
    ids << u"imp-"_s + QString::number(hashDoCaminho(conversa.caminho));
    return ids;
}
