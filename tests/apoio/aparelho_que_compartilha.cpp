#include "apoio/aparelho_que_compartilha.h"

#include "core/base/json.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QHash>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace apoio {

namespace {

QString parametro(const servidor_http::PedidoAoServidorHttp& p, const QString& nome) {
    return QUrlQuery(QString::fromUtf8(p.consultaBruta)).queryItemValue(nome, QUrl::FullyDecoded);
}

bool temParametro(const servidor_http::PedidoAoServidorHttp& p, const QString& nome) {
    return QUrlQuery(QString::fromUtf8(p.consultaBruta)).hasQueryItem(nome);
}

void responderJson(servidor_http::RespostaDoServidorHttp* r, const Json& j) {
    r->responder(200, json::bytes(j));
}

bool existeSemSeguir(const QString& c) {
    return QFileInfo(c).exists() || QFileInfo(c).isSymLink();
}

bool ignorado(const QString& caminho) {
    for (const char* nome : {"/node_modules/", "/.git/", "/build/", "/.dart_tool/"})
        if (caminho.contains(QLatin1String(nome))) return true;
    return false;
}

} // namespace

const pasta_rede::IdentidadeTls& identidadeDeTeste(int qual) {
    static QTemporaryDir pasta;
    static QHash<int, pasta_rede::IdentidadeTls> feitas;
    auto it = feitas.find(qual);
    if (it == feitas.end())
        it = feitas.insert(qual, pasta_rede::identidadeEm(pasta.filePath(u"id-%1/identidade.pem"_s.arg(qual))));
    return *it;
}

AparelhoQueCompartilha::AparelhoQueCompartilha(QString raiz, QString chave)
    : _raiz(QDir::cleanPath(QFileInfo(raiz).absoluteFilePath())), _chave(std::move(chave)),
      _servidor(std::make_unique<servidor_http::ServidorHttp>()) {
    _servidor->rotaPadrao([this](const servidor_http::PedidoAoServidorHttp& p,
                                 servidor_http::RespostaDoServidorHttp* r) { atender(p, r); });
    _servidor->definirTls(identidadeDeTeste().configuracaoDeServidor());
    if (!_servidor->ouvir(QHostAddress::LocalHost, 0)) qFatal("o aparelho simulado não abriu a porta");
}

AparelhoQueCompartilha::~AparelhoQueCompartilha() = default;

quint16 AparelhoQueCompartilha::porta() const {
    return _servidor->porta();
}

QList<PedidoAoAparelho> AparelhoQueCompartilha::pedidosEm(const QString& rota) const {
    QList<PedidoAoAparelho> r;
    for (const PedidoAoAparelho& p : _pedidos)
        if (p.rota == rota) r << p;
    return r;
}

std::optional<QString> AparelhoQueCompartilha::dentro(const QString& bruto, bool soOPai) const {
    QString c = bruto.isEmpty() ? _raiz : bruto;
    if (QDir::isRelativePath(c)) c = _raiz + u'/' + c;
    c = QDir::cleanPath(c);
    if (c != _raiz && !c.startsWith(_raiz + u'/')) return std::nullopt;
    // The way there: the real path of the longest part that exists must stay inside too.
    const QString raizReal = QFileInfo(_raiz).canonicalFilePath();
    QString existente = soOPai && c != _raiz ? QFileInfo(c).path() : c;
    while (!QFileInfo::exists(existente) && existente != _raiz) existente = QFileInfo(existente).path();
    const QString real = QFileInfo(existente).canonicalFilePath();
    if (real != raizReal && !real.startsWith(raizReal + u'/')) return std::nullopt;
    return c;
}

void AparelhoQueCompartilha::atender(const servidor_http::PedidoAoServidorHttp& p,
                                     servidor_http::RespostaDoServidorHttp* r) {
    _pedidos << PedidoAoAparelho{p.metodo, p.caminho, parametro(p, u"c"_s), p.cabecalho("authorization")};
    const QByteArray autorizacao = p.cabecalho("authorization");
    if (!autorizacao.startsWith("Bearer ") || autorizacao.mid(7) != _chave.toUtf8()) {
        r->responder(401, {});
        return;
    }
    const QString rota = p.caminho;
    const bool soOPai = rota == u"/existe" || rota == u"/mover" || rota == u"/remover";
    const std::optional<QString> c = dentro(parametro(p, u"c"_s), soOPai);
    if (!c && rota != u"/mover") {
        r->responder(403, {});
        return;
    }
    if (rota == u"/ola") {
        responderJson(r, Json{{"aparelho", "simulado"},
                              {"raiz", json::utf8(_raiz)},
                              {"pasta", json::utf8(QFileInfo(_raiz).fileName())},
                              {"resourcesV1", ofereceRecursos}});
    } else if (rota == u"/tarefas-recursos") {
        if (recursosDasTarefas)
            responderJson(r, *recursosDasTarefas);
        else
            r->responder(404, {});
    } else if (rota == u"/listar") {
        if (!QFileInfo(*c).isDir()) {
            r->responder(500, {});
            return;
        }
        Json itens = Json::array();
        for (const QFileInfo& i :
             QDir(*c).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            const bool pasta = i.isDir() && !i.isSymLink();
            itens.push_back(Json{{"nome", json::utf8(i.fileName())},
                                 {"caminho", json::utf8(i.filePath())},
                                 {"pasta", pasta},
                                 {"tamanho", pasta ? 0 : i.size()}});
        }
        responderJson(r, Json{{"itens", itens}});
    } else if (rota == u"/existe") {
        responderJson(r, Json{{"existe", existeSemSeguir(*c)}});
    } else if (rota == u"/ler") {
        if (!QFileInfo(*c).isFile()) {
            r->responder(404, {});
            return;
        }
        if (tamanhoDeclarado) {
            r->iniciarCorpo(200, *tamanhoDeclarado);
            return; // the body never comes
        }
        if (corpoDaLeitura) {
            const QByteArray bytes = corpoDaLeitura(*c);
            r->iniciarFluxo(200);
            for (qsizetype i = 0; i < bytes.size(); i += 65'536)
                r->escrever(bytes.mid(i, 65'536));
            r->terminar();
            return;
        }
        QFile f(*c);
        if (!f.open(QIODevice::ReadOnly)) {
            r->responder(500, {});
            return;
        }
        r->responder(200, f.readAll(), "application/octet-stream");
    } else if (rota == u"/gravar") {
        QDir().mkpath(QFileInfo(*c).path());
        QSaveFile f(*c);
        if (!f.open(QIODevice::WriteOnly) || f.write(p.corpo) != p.corpo.size() || !f.commit()) {
            r->responder(500, {});
            return;
        }
        responderJson(r, Json{{"ok", true}, {"bytes", bytesGravadosDeclarados.value_or(p.corpo.size())}});
    } else if (rota == u"/criar-arquivo" || rota == u"/criar-pasta") {
        if (existeSemSeguir(*c)) {
            r->responder(409, {});
            return;
        }
        bool feito = false;
        if (rota == u"/criar-pasta") {
            feito = QDir().mkdir(*c);
        } else {
            QFile f(*c);
            feito = f.open(QIODevice::WriteOnly | QIODevice::NewOnly);
        }
        if (!feito) {
            r->responder(500, {});
            return;
        }
        responderJson(r, Json{{"ok", true}});
    } else if (rota == u"/mover") {
        const std::optional<QString> de = dentro(parametro(p, u"de"_s), true);
        const std::optional<QString> para = dentro(parametro(p, u"para"_s), true);
        if (!de || !para || *de == _raiz) {
            r->responder(403, {});
            return;
        }
        if (!existeSemSeguir(*de)) {
            r->responder(404, {});
            return;
        }
        if (existeSemSeguir(*para)) {
            r->responder(409, {});
            return;
        }
        if (!QFileInfo(QFileInfo(*para).path()).isDir()) {
            r->responder(404, {});
            return;
        }
        if (QFileInfo(*de).isDir() && para->startsWith(*de + u'/')) {
            r->responder(400, {});
            return;
        }
        if (::rename(QFile::encodeName(*de).constData(), QFile::encodeName(*para).constData()) != 0) {
            r->responder(500, {});
            return;
        }
        responderJson(r, Json{{"ok", true}});
    } else if (rota == u"/remover") {
        if (QFileInfo(*c).isFile() || QFileInfo(*c).isSymLink()) QFile::remove(*c);
        responderJson(r, Json{{"ok", true}});
    } else if (rota == u"/buscar") {
        const QString re = parametro(p, u"re"_s);
        bool ok = false;
        int teto = parametro(p, u"teto"_s).toInt(&ok);
        if (!ok) teto = 200;
        if (re.isEmpty()) {
            responderJson(r, Json{{"itens", Json::array()}});
            return;
        }
        const QRegularExpression expressao(re);
        if (!expressao.isValid()) {
            r->responder(500, {});
            return;
        }
        const QString base = c->endsWith(u'/') ? *c : *c + u'/';
        QStringList achados;
        QDirIterator it(*c, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString caminho = it.next();
            if (ignorado(caminho) || it.fileInfo().isSymLink()) continue;
            const QString relativo = caminho.startsWith(base) ? caminho.mid(base.size()) : caminho;
            if (expressao.match(relativo).hasMatch()) achados << caminho;
        }
        std::sort(achados.begin(), achados.end());
        if (achados.size() > teto) achados.resize(teto);
        for (int i = 0; i < itensAMaisNaBusca; ++i) achados << base + u"inventado-"_s + QString::number(i);
        Json itens = Json::array();
        for (const QString& a : achados)
            itens.push_back(Json{{"nome", json::utf8(QFileInfo(a).fileName())}, {"caminho", json::utf8(a)}});
        responderJson(r, Json{{"itens", itens}});
    } else {
        r->responder(404, {});
    }
}

} // namespace apoio
