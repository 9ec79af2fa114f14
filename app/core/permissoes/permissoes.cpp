#include "core/permissoes/permissoes.h"

#include <QDir>
#include <QFileInfo>

namespace Permissoes {

namespace {
Autorizador& autorizadorAtual() {
    static Autorizador a;
    return a;
}
Consulta& consultaAtual() {
    static Consulta c;
    return c;
}
// The path with its symbolic links resolved; a path that does not exist is only cleaned.
QString canonico(const QString& caminho) {
    const QString real = QFileInfo(caminho).canonicalFilePath();
    return real.isEmpty() ? QDir::cleanPath(QDir(caminho).absolutePath()) : real;
}
} // namespace

void definirConsulta(Consulta consulta) {
    consultaAtual() = std::move(consulta);
}

Permissao de(Capacidade capacidade, const Zona& zona) {
    const Consulta& consulta = consultaAtual();
    return consulta ? consulta(capacidade, zona) : Permissao::perguntar;
}

QString chaveDe(Capacidade capacidade) {
    switch (capacidade) {
    case Capacidade::terminalLocal:
        return QStringLiteral("terminal_local");
    case Capacidade::terminalSsh:
        return QStringLiteral("terminal_ssh");
    case Capacidade::redeExterna:
        return QStringLiteral("rede_externa");
    case Capacidade::navegador:
        return QStringLiteral("navegador");
    case Capacidade::aplicativos:
        return QStringLiteral("aplicativos");
    case Capacidade::controleAparelho:
        return QStringLiteral("controle_aparelho");
    case Capacidade::arquivos:
        return QStringLiteral("arquivos");
    case Capacidade::controleRemoto:
        return QStringLiteral("controle_remoto");
    case Capacidade::mcp:
        return QStringLiteral("mcp");
    case Capacidade::agentes:
        return QStringLiteral("agentes");
    case Capacidade::obsidian:
        return QStringLiteral("obsidian");
    case Capacidade::mensagens:
        return QStringLiteral("mensagens");
    }
    return {};
}

QString nomeDe(Permissao permissao) {
    switch (permissao) {
    case Permissao::negar:
        return QStringLiteral("negar");
    case Permissao::perguntar:
        return QStringLiteral("perguntar");
    case Permissao::permitir:
        return QStringLiteral("permitir");
    }
    return {};
}

QMap<QString, QString> fotografia() {
    QMap<QString, QString> mapa;
    for (int i = 0; i <= int(Capacidade::mensagens); ++i) {
        const auto c = static_cast<Capacidade>(i);
        mapa.insert(chaveDe(c), nomeDe(de(c, Zona{})));
    }
    return mapa;
}

bool dentroDaCerca(const Zona& zona, const QString& caminho) {
    if (!zona.cercaDaSinapse) return true;
    if (caminho.trimmed().isEmpty()) return false;
    const QString alvo = canonico(caminho);
    for (const QString& pasta : *zona.cercaDaSinapse) {
        if (pasta.trimmed().isEmpty()) continue;
        const QString raiz = canonico(pasta);
        if (alvo == raiz || alvo.startsWith(raiz.endsWith(u'/') ? raiz : raiz + u'/')) return true;
    }
    return false;
}

void definirAutorizador(Autorizador autorizador) {
    autorizadorAtual() = std::move(autorizador);
}

QCoro::Task<> exigir(Capacidade capacidade, QString detalhe) {
    // Refused until a policy answers: nothing governed runs unasked.
    const Autorizador autorizador = autorizadorAtual();
    bool permitido = false;
    if (autorizador) permitido = co_await autorizador(capacidade, detalhe);
    if (!permitido) throw SemPermissao(capacidade, detalhe);
}

} // namespace Permissoes
