#include "core/projetos/projeto.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>

QString Projeto::identidadeNoCatalogo() const {
    return id.isEmpty() ? QStringLiteral("legado:") + nome : id;
}

namespace {

bool pareceWindows(const QString& caminho) {
    static const QRegularExpression unidade(QStringLiteral("^[A-Za-z]:([\\\\/]|$)"));
    return unidade.match(caminho).hasMatch() || caminho.startsWith(u"\\\\");
}

// Local paths absolute and clean; others with forward slashes, Windows ones lower-cased.
QString caminhoCanonico(const Projeto& p) {
    const QString caminho = p.caminho.trimmed();
    if (p.onde == u"local" && !caminho.isEmpty() && !pareceWindows(caminho))
        return QDir::cleanPath(QDir::current().absoluteFilePath(caminho));
    QString normal = caminho;
    normal.replace(u'\\', u'/');
    if (!normal.isEmpty()) normal = QDir::cleanPath(normal);
    return pareceWindows(caminho) ? normal.toLower() : normal;
}

} // namespace

QString Projeto::identidadeEstavel() const {
    const QString partes = QStringList{onde,
                                       dono.trimmed().toLower(),
                                       host.trimmed().toLower(),
                                       usuario.trimmed().toLower(),
                                       QString::number(porta),
                                       caminhoCanonico(*this)}
                               .join(QChar(0x1F));
    return QString::fromLatin1(QCryptographicHash::hash(partes.toUtf8(), QCryptographicHash::Sha256).toHex());
}

Projetos& Projetos::instance() {
    static Projetos p;
    return p;
}

std::optional<Projeto> Projetos::porNome(const QString& nome) const {
    if (nome.trimmed().isEmpty()) return std::nullopt;
    for (const Projeto& p : _projetos)
        if (p.nome == nome) return p;
    return std::nullopt;
}

void Projetos::registrar(Projeto projeto) {
    _projetos.removeIf([&](const Projeto& p) { return p.nome == projeto.nome; });
    _projetos.prepend(std::move(projeto));
}

void Projetos::substituirRecentes(const QList<Projeto>& projetos) {
    for (qsizetype i = projetos.size() - 1; i >= 0; --i)
        if (!projetos[i].nome.trimmed().isEmpty()) registrar(projetos[i]);
}

QString Projetos::_esteAparelho() {
    return QSysInfo::machineHostName().trimmed();
}

namespace {

QString texto(const Json& o, const char* chave) {
    const Json* v = json::campo(o, chave);
    return v ? json::formaDeTexto(*v) : QString();
}

} // namespace

Json Projeto::toSyncJson() const {
    Json o = Json::object();
    o["nome"] = json::utf8(nome);
    o["caminho"] = json::utf8(caminho);
    o["onde"] = json::utf8(onde);
    o["host"] = json::utf8(host);
    o["usuario"] = json::utf8(usuario);
    o["porta"] = porta;
    if (!dono.isEmpty()) o["dono"] = json::utf8(dono);
    if (!apelido.trimmed().isEmpty()) o["apelido"] = json::utf8(apelido.trimmed());
    if (onde == u"local" && !dono.isEmpty() && pastaEstado) o["pasta_estado"] = *pastaEstado;
    if (remoto()) {
        // Only the name under which this device keeps the secret.
        const QString base =
            onde + u'|' + usuario + u'|' + host + u'|' + QString::number(porta) + u'|' + caminho;
        o["credencial_ref"] =
            "ssh-" +
            QCryptographicHash::hash(base.toUtf8(), QCryptographicHash::Sha256).toHex().toStdString();
    }
    return o;
}

Projeto Projeto::fromSyncJson(const Json& entrada) {
    Projeto p;
    p.nome = texto(entrada, "nome");
    p.caminho = texto(entrada, "caminho");
    p.onde = texto(entrada, "onde").isEmpty() ? QStringLiteral("local") : texto(entrada, "onde");
    p.host = texto(entrada, "host");
    p.usuario = texto(entrada, "usuario");
    const Json* porta = json::campo(entrada, "porta");
    p.porta = porta && porta->is_number() ? porta->get<int>() : 22;
    p.dono = texto(entrada, "dono");
    p.apelido = texto(entrada, "apelido");
    if (p.onde == u"local" && !p.dono.trimmed().isEmpty())
        if (const Json* e = json::campo(entrada, "pasta_estado"); e && e->is_object()) p.pastaEstado = *e;
    return p;
}

namespace projeto {

bool caminhoCompativelComPlataforma(const QString& caminho) {
    static const QRegularExpression windows(QStringLiteral(R"(^([A-Za-z]:[\\/]|\\\\))"));
    return caminho.trimmed().isEmpty() || !windows.match(caminho).hasMatch();
}

bool caminhoPareceWindows(const QString& caminho) {
    static const QRegularExpression windows(QStringLiteral(R"(^([A-Za-z]:[\\/]|\\\\))"));
    return windows.match(caminho.trimmed()).hasMatch();
}

bool hospedadoNaNuvem(const Projeto& p) {
    return p.remoto() && p.dono.trimmed().toLower() == u"lumora";
}

QString nomeVisivel(const Projeto& p) {
    return p.apelido.trimmed().isEmpty() ? p.nome : p.apelido;
}

QString hostRotulo(const Projeto& p) {
    if (hospedadoNaNuvem(p)) return QStringLiteral("Nuvem");
    if (!p.dono.trimmed().isEmpty()) return p.dono.trimmed();
    return QStringLiteral("Este aparelho");
}

Projeto carimbarDonoDeProjetoLocalLegado(const QString& host, bool pastaPresente, Projeto p) {
    if (p.onde == u"local" && p.dono.isEmpty() && !host.trimmed().isEmpty() && pastaPresente &&
        caminhoCompativelComPlataforma(p.caminho))
        p.dono = host.trimmed();
    return p;
}

} // namespace projeto

bool Projetos::daquiMesmo(const Projeto& projeto) const {
    return !projeto.remoto() && !projeto.naRede() && !projeto.caminho.isEmpty() &&
           QFileInfo(projeto.caminho).isDir();
}
