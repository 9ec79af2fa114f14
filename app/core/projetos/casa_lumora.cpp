#include "core/projetos/casa_lumora.h"

#include "plataforma/pastas.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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

} // namespace

namespace CasaLumora {

QString pastaLocalDaBiblioteca(const QString& subpasta) {
    QString pasta = QDir(pastas::inicio()).filePath(QStringLiteral(".lumora/biblioteca"));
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
