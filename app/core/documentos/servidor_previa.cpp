#include "core/documentos/servidor_previa.h"

#include "core/documentos/documentos.h"
#include "core/rede/servidor_http.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace {

std::unique_ptr<ServidorPrevia>& instanciaAtual() {
    static std::unique_ptr<ServidorPrevia> s;
    return s;
}

bool dentro(const QString& raiz, const QString& caminho) {
    return caminho == raiz || caminho.startsWith(raiz + u'/');
}

// Every file under the root, by its path after the server's secret prefix (other users of
// this computer reach loopback too); a path that leaves the root (through "..", or a link)
// is not found.
void servir(const QString& raiz, const QString& prefixo, const servidor_http::Pedido& pedido,
            servidor_http::Resposta* resposta) {
    if (pedido.metodo != "GET" && pedido.metodo != "HEAD") {
        resposta->responder(405, "", "text/plain");
        return;
    }
    if (!pedido.caminho.startsWith(prefixo)) {
        resposta->responder(404, "Not found", "text/plain; charset=utf-8");
        return;
    }
    QString relativo = QDir::cleanPath(pedido.caminho.mid(prefixo.size() - 1));
    if (relativo.endsWith(u'/') || relativo.isEmpty()) relativo += u"index.html"_s;
    const QString real = QFileInfo(QDir::cleanPath(raiz + u'/' + relativo)).canonicalFilePath();
    QFile arquivo(real);
    if (real.isEmpty() || !dentro(raiz, real) || !QFileInfo(real).isFile() ||
        !arquivo.open(QIODevice::ReadOnly)) {
        resposta->responder(404, "Not found", "text/plain; charset=utf-8");
        return;
    }
    resposta->definirCabecalho("Cache-Control", "no-store");
    resposta->responder(200, arquivo.readAll(), Documentos::mimeDe(real).toUtf8());
}

} // namespace

ServidorPrevia& ServidorPrevia::instance() {
    auto& s = instanciaAtual();
    if (!s) s.reset(new ServidorPrevia);
    return *s;
}

void ServidorPrevia::reiniciarParaTeste() {
    instanciaAtual().reset(new ServidorPrevia);
}

struct ServidorPrevia::Servidor {
    servidor_http::ServidorHttp http;
    QString prefixo;
};

ServidorPrevia::~ServidorPrevia() = default;

QCoro::Task<ServidorPrevia::Aberta> ServidorPrevia::abrir(QString arquivo, QString raiz) {
    const QString raizReal = QFileInfo(raiz).canonicalFilePath();
    if (raizReal.isEmpty() || !QFileInfo(raizReal).isDir()) throw FalhaServidorPrevia(u"raiz_inexistente"_s);
    const QString real = QFileInfo(arquivo).canonicalFilePath();
    if (real.isEmpty() || !QFileInfo(real).isFile()) throw FalhaServidorPrevia(u"arquivo_inexistente"_s);
    if (!dentro(raizReal, real)) throw FalhaServidorPrevia(u"arquivo_fora_do_projeto"_s);
    const QString extensao = QFileInfo(real).suffix().toLower();
    if (extensao == u"php"_s || extensao == u"phtml"_s) {
        // Only static files are served here; PHP pages need an interpreter of their own.
        throw FalhaServidorPrevia(QStandardPaths::findExecutable(u"php"_s).isEmpty() ? u"php_nao_instalado"_s
                                                                                     : u"php_nao_iniciou"_s);
    }
    auto servidor = _servidores.value(raizReal);
    if (!servidor) {
        servidor = std::make_shared<Servidor>();
        servidor->prefixo = u'/' + QUuid::createUuid().toString(QUuid::Id128) + u'/';
        servidor->http.rotaPadrao([raizReal, prefixo = servidor->prefixo](const servidor_http::Pedido& p,
                                                                          servidor_http::Resposta* r) {
            servir(raizReal, prefixo, p, r);
        });
        if (!servidor->http.ouvir(QHostAddress::LocalHost, 0))
            throw FalhaServidorPrevia(u"servidor_nao_iniciou"_s);
        _servidores.insert(raizReal, servidor);
    }
    QUrl url;
    url.setScheme(u"http"_s);
    url.setHost(u"127.0.0.1"_s);
    url.setPort(servidor->http.porta());
    url.setPath(servidor->prefixo + real.mid(raizReal.size() + 1));
    co_return Aberta{url};
}

namespace servidor_previa {

QString mensagemFalhaServidorPrevia(const FalhaServidorPrevia& falha) {
    const QString& c = falha.codigo;
    if (c == u"php_nao_instalado")
        return u"PHP não está instalado neste aparelho. Instale o PHP para executar a prévia."_s;
    if (c == u"php_nao_salvo")
        return u"Salve o arquivo PHP antes de abrir a prévia, para executar exatamente o conteúdo do projeto."_s;
    if (c == u"php_projeto_nao_local")
        return u"A prévia PHP precisa de um projeto local neste aparelho. Projetos SSH ou de rede continuam disponíveis no editor."_s;
    if (c == u"php_nao_iniciou")
        return u"O PHP está instalado, mas o servidor local de prévia não iniciou."_s;
    if (c == u"arquivo_fora_do_projeto")
        return u"O arquivo está fora da pasta do projeto e não pode ser servido."_s;
    if (c == u"arquivo_inexistente") return u"O arquivo da prévia não existe mais."_s;
    if (c == u"raiz_inexistente") return u"A pasta do projeto não existe mais neste aparelho."_s;
    return u"Não consegui iniciar a prévia local ("_s + c + u")."_s;
}

} // namespace servidor_previa
