#include "core/projetos/casa_lumora.h"

#include "core/base/arquivo_atomico.h"
#include "core/base/depuracao.h"
#include "core/base/relogio.h"
#include "core/terminal/seguranca_coding.h"
#include "plataforma/pastas.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// An instruction file larger than this is cut: it goes into every request.
constexpr qint64 kMaximoPorArquivo = 64 * 1024;

std::optional<QString> ler(const QString& caminho) {
    QFile f(caminho);
    if (!QFileInfo(caminho).isFile() || !f.open(QIODevice::ReadOnly)) return std::nullopt;
    const QString texto = QString::fromUtf8(f.read(kMaximoPorArquivo)).trimmed();
    if (texto.isEmpty()) return std::nullopt;
    return texto;
}

// a-z, A-Z, 0-9, ".", "_" and "-" stay; anything else would let an id leave the folder.
QString nomeDoArquivo(const QString& id) {
    QString nome;
    for (const QChar c : id) {
        const char16_t u = c.unicode();
        const bool fica = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
                          u == u'.' || u == u'_' || u == u'-';
        nome += fica ? c : QChar(u'_');
    }
    return nome + QStringLiteral(".md");
}

QString quem(const QString& papel) {
    if (papel == u"user") return QStringLiteral("Você");
    if (papel == u"assistant") return QStringLiteral("Lumora");
    return QStringLiteral("Sistema");
}

QString codigo(const QString& valor) {
    return QLatin1Char('`') + valor + QLatin1Char('`');
}

} // namespace

namespace CasaLumora {

QString raiz() {
    return QDir(pastas::inicio()).filePath(QStringLiteral(".lumora"));
}

QCoro::Task<> gravarRetrato(QString area, QString nome, QString texto) {
    static const QRegularExpression nomeSimples(QStringLiteral("^[a-zA-Z0-9._-]+$"));
    static const QStringList areas{QStringLiteral("habilidades"), QStringLiteral("mcps"),
                                   QStringLiteral("configuracoes")};
    if (!areas.contains(area) || !nomeSimples.match(nome).hasMatch() || nome == u"." || nome == u"..")
        co_return;
    const QString pasta = QDir(raiz()).filePath(area);
    const QString alvo = QDir(pasta).filePath(nome);
    QString erro;
    if (!QDir().mkpath(pasta)) {
        erro = QStringLiteral("não criei a pasta");
    } else {
        const QString temporario = alvo + u'.' + QString::number(relogio::agoraUs()) + QStringLiteral(".novo");
        QFile f(temporario);
        if (!f.open(QIODevice::WriteOnly) || f.write(texto.toUtf8()) < 0 || !f.flush()) {
            erro = f.errorString();
            f.close();
            QFile::remove(temporario);
        } else {
            f.close();
            QFile::remove(alvo);
            if (!QFile::rename(temporario, alvo)) {
                erro = QStringLiteral("não renomeei o arquivo");
                QFile::remove(temporario);
            }
        }
    }
    if (!erro.isEmpty())
        depuracao::escrever(u"[casa-lumora] não gravei retrato "_s + area + u'/' + nome + u": "_s + erro);
}

QString textoDoArquivo(const Conversation& conversa, const QList<Message>& mensagens) {
    const QString titulo = conversa.title.trimmed();
    QStringList linhas;
    linhas << QStringLiteral("# ") + (titulo.isEmpty() ? QStringLiteral("Conversa") : RedatorDeSegredos::redigir(titulo))
           << QString();
    linhas << QStringLiteral("- ID: ") + codigo(conversa.id);
    linhas << QStringLiteral("- Conta local: ") +
                  codigo(conversa.conta.isEmpty() ? QStringLiteral("este aparelho") : conversa.conta);
    linhas << QStringLiteral("- Projeto: ") +
                  codigo(conversa.projeto.isEmpty() ? QStringLiteral("nenhum") : conversa.projeto);
    linhas << QStringLiteral("- Modelo: ") + codigo(conversa.model);
    linhas << QStringLiteral("- Sincronização: ") + codigo(conversa.sincroniza
                                                               ? QStringLiteral("permitida")
                                                               : QStringLiteral("somente neste aparelho"));
    linhas << QString();
    for (const Message& m : mensagens) {
        const QString texto = m.text();
        if (m.role == u"system" && texto.isEmpty()) continue;
        // The copy on disk keeps no secret a question or an answer held.
        linhas << QStringLiteral("## ") + quem(m.role) << QString() << RedatorDeSegredos::redigir(texto) << QString();
        for (const ContentPart& p : m.parts) {
            if (p.type() != u"image" && p.type() != u"doc") continue;
            QString onde = p.path().value_or(QString());
            if (onde.isEmpty()) onde = p.nome().value_or(QString());
            if (onde.isEmpty()) onde = QStringLiteral("indisponível");
            linhas << QStringLiteral("- Arquivo local: ") + codigo(onde);
        }
        if (!m.acoes.isEmpty())
            linhas << QStringLiteral("- Ferramentas: ") + QString::number(m.acoes.size()) +
                          QStringLiteral(" ação(ões) registrada(s) no banco local.");
        linhas << QString();
    }
    return linhas.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QCoro::Task<> arquivarConversa(Conversation conversa, QList<Message> mensagens) {
    if (conversa.segundoPlano) co_return;
    try {
        const QString pasta = QDir(raiz()).filePath(QStringLiteral("chats"));
        pastas::tornarPrivada(pasta);
        ArquivoAtomico::Opcoes opcoes;
        opcoes.modoPosix = 0600;
        const QString caminho = QDir(pasta).filePath(nomeDoArquivo(conversa.id));
        co_await ArquivoAtomico::gravarBytes(caminho, textoDoArquivo(conversa, mensagens).toUtf8(), opcoes);
    } catch (...) {
        depuracao::escrever(QStringLiteral("[casa-lumora] não arquivei conversa: ") +
                            depuracao::textoDoErro(std::current_exception()));
    }
}

QString pastaLocalDaBiblioteca(const QString& subpasta) {
    QString pasta = QDir(raiz()).filePath(QStringLiteral("biblioteca"));
    if (!subpasta.trimmed().isEmpty()) pasta = QDir(pasta).filePath(subpasta.trimmed());
    QDir().mkpath(pasta);
    return pasta;
}

bool dentroDaBiblioteca(const QString& caminho) {
    const QString raiz = QFileInfo(pastaLocalDaBiblioteca()).canonicalFilePath();
    const QString alvo = QFileInfo(caminho).canonicalFilePath();
    return !raiz.isEmpty() && !alvo.isEmpty() && alvo.startsWith(raiz + u'/');
}

QCoro::Task<QString> instrucoes(std::function<void(QString)> registrarLido, QStringList pastasRelevantes,
                                std::optional<bool> incluirAgentsMd, std::optional<QString> pastaDoProjeto) {
    QStringList blocos;
    auto juntar = [&](const QString& caminho, const QString& titulo) {
        const auto texto = ler(caminho);
        if (!texto) return;
        if (registrarLido) registrarLido(caminho);
        blocos << QStringLiteral("## ") + titulo + QLatin1Char('\n') + *texto;
    };
    juntar(QDir(pastas::inicio()).filePath(QStringLiteral(".lumora/LUMORA.md")),
           QStringLiteral("Instruções desta máquina"));
    if (pastaDoProjeto && !pastaDoProjeto->isEmpty()) {
        const QDir raiz(*pastaDoProjeto);
        QStringList pastas{QString()};
        for (const QString& p : pastasRelevantes) {
            const QString limpa = QDir::cleanPath(p);
            // Only folders inside the project.
            if (limpa.isEmpty() || limpa == u"." || limpa.startsWith(u"..") || QDir::isAbsolutePath(limpa))
                continue;
            if (!pastas.contains(limpa)) pastas << limpa;
        }
        for (const QString& pasta : pastas) {
            const QString base = pasta.isEmpty() ? QString() : pasta + QLatin1Char('/');
            juntar(raiz.filePath(base + QStringLiteral(".lumora/LUMORA.md")),
                   base + QStringLiteral(".lumora/LUMORA.md"));
            juntar(raiz.filePath(base + QStringLiteral("LUMORA.md")), base + QStringLiteral("LUMORA.md"));
            if (incluirAgentsMd.value_or(true))
                juntar(raiz.filePath(base + QStringLiteral("AGENTS.md")), base + QStringLiteral("AGENTS.md"));
        }
    }
    co_return blocos.join(QStringLiteral("\n\n"));
}

} // namespace CasaLumora
