#include "core/obsidian/armazem_do_cofre.h"

#include "core/base/json.h"
#include "plataforma/canal_de_metodos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDateTime>

#include <cstdio>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

bool dentroDe(const QString& raiz, const QString& caminho) {
    return caminho == raiz || caminho.startsWith(raiz.endsWith(u'/') ? raiz : raiz + u'/');
}

// Something is at the path, a dangling link included.
bool haAlgo(const QString& caminho) {
    const QFileInfo info(caminho);
    return info.exists() || info.isSymLink();
}

} // namespace

QString ArmazemPasta::_abs(const QString& caminho) const {
    const QString raiz = QDir::cleanPath(_raiz);
    const QString abs = QDir::cleanPath(raiz + u'/' + caminho);
    if (!dentroDe(raiz, abs)) throw CaminhoForaDoCofre(u"Caminho \""_s + caminho + u"\" sai do cofre."_s);
    QString perto = abs;
    while (perto != raiz && !haAlgo(perto)) perto = QFileInfo(perto).path();
    const QString raizReal = QFileInfo(raiz).canonicalFilePath();
    const QString pertoReal = QFileInfo(perto).canonicalFilePath();
    // A dangling link resolves to nothing: it cannot be shown to stay inside.
    if (raizReal.isEmpty() || pertoReal.isEmpty() || !dentroDe(raizReal, pertoReal))
        throw CaminhoForaDoCofre(u"Caminho \""_s + caminho + u"\" aponta para fora do cofre."_s);
    return abs;
}

QCoro::Task<QList<ItemDoCofre>> ArmazemPasta::listar() {
    const QString raiz = QDir::cleanPath(_raiz);
    if (!QFileInfo(raiz).isDir()) throw ErroDoCofre(u"A pasta do cofre não existe mais: "_s + _raiz);
    QList<ItemDoCofre> itens;
    // Depth first, in name order inside a folder; links are neither listed nor entered.
    QStringList pilha{QString()};
    while (!pilha.isEmpty()) {
        const QString relativo = pilha.takeLast();
        const QDir pasta(relativo.isEmpty() ? raiz : raiz + u'/' + relativo);
        const QFileInfoList entradas =
            pasta.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                QDir::Name | QDir::DirsLast);
        QStringList subpastas;
        for (const QFileInfo& e : entradas) {
            if (e.isSymLink()) continue;
            const QString rel = (relativo.isEmpty() ? QString() : relativo + u'/') + e.fileName().replace(u'\\', u'/');
            if (relativo.isEmpty() && (e.fileName() == u".obsidian"_s || e.fileName() == u".trash"_s ||
                                       e.fileName() == u".git"_s))
                continue;
            if (e.isDir()) {
                subpastas << rel;
                continue;
            }
            if (!e.isFile() || !rel.endsWith(u".md"_s)) continue;
            itens << ItemDoCofre{rel, e.lastModified().toMSecsSinceEpoch()};
            if (itens.size() >= kMaximoDeNotas) co_return itens;
        }
        for (auto it = subpastas.crbegin(); it != subpastas.crend(); ++it) pilha << *it;
    }
    co_return itens;
}

QCoro::Task<QString> ArmazemPasta::ler(QString caminho) {
    const QString abs = _abs(caminho);
    const QFileInfo info(abs);
    if (!info.isFile()) throw ErroDoCofre(u"Não existe nota em \""_s + caminho + u"\"."_s);
    if (info.size() > kMaximoDeBytes) throw ErroDoCofre(u"Nota grande demais: \""_s + caminho + u"\"."_s);
    QFile f(abs);
    if (!f.open(QIODevice::ReadOnly)) throw ErroDoCofre(u"Não consegui ler \""_s + caminho + u"\"."_s);
    // Read at most one byte past the cap: a file that grew meanwhile is still refused.
    const QByteArray bytes = f.read(kMaximoDeBytes + 1);
    if (bytes.size() > kMaximoDeBytes) throw ErroDoCofre(u"Nota grande demais: \""_s + caminho + u"\"."_s);
    co_return QString::fromUtf8(bytes);
}

QCoro::Task<bool> ArmazemPasta::existe(QString caminho) {
    co_return QFileInfo::exists(_abs(caminho));
}

QCoro::Task<> ArmazemPasta::gravar(QString caminho, QString texto, ModoGravacao modo) {
    const QString abs = _abs(caminho);
    if (modo == ModoGravacao::criar && haAlgo(abs))
        throw ErroDoCofre(u"Já existe: \""_s + caminho + u"\"."_s);
    const QString pai = QFileInfo(abs).path();
    if (!QDir().mkpath(pai)) throw ErroDoCofre(u"Não consegui criar a pasta de \""_s + caminho + u"\"."_s);
    // The folders made may not lead out through a link swapped in meanwhile.
    _abs(caminho);
    const QString temporario = abs + u".lumora-tmp"_s;
    QFile f(temporario);
    const QByteArray bytes = texto.toUtf8();
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush() ||
        ::fsync(f.handle()) != 0) {
        f.close();
        QFile::remove(temporario);
        throw ErroDoCofre(u"Não consegui gravar \""_s + caminho + u"\"."_s);
    }
    f.close();
    if (::rename(QFile::encodeName(temporario).constData(), QFile::encodeName(abs).constData()) != 0) {
        QFile::remove(temporario);
        throw ErroDoCofre(u"Não consegui gravar \""_s + caminho + u"\"."_s);
    }
    co_return;
}

QCoro::Task<QString> ArmazemPasta::lerConfiguracao(QString nome) {
    const QString base = QFileInfo(nome).fileName();
    QFile f(QDir::cleanPath(_raiz) + u"/.obsidian/"_s + base);
    if (base.isEmpty() || !f.open(QIODevice::ReadOnly))
        throw ErroDoCofre(u"Sem configuração \""_s + base + u"\" no cofre."_s);
    co_return QString::fromUtf8(f.read(kMaximoDeBytes));
}

// ---- Document provider

QString ArmazemAndroid::nomeDoCanal() {
    return u"lumora/cofre"_s;
}

namespace {

QCoro::Task<Json> chamar(QString metodo, Json argumentos) {
    co_return co_await CanalDeMetodos::de(ArmazemAndroid::nomeDoCanal()).invocar(std::move(metodo), std::move(argumentos));
}

QString baseDe(const QString& nome) {
    return QFileInfo(nome).fileName();
}

} // namespace

QCoro::Task<QList<ItemDoCofre>> ArmazemAndroid::listar() {
    Json args{{"uri", json::utf8(_uri)}};
    const Json r = co_await chamar(u"listar"_s, std::move(args));
    QList<ItemDoCofre> itens;
    if (!r.is_array()) co_return itens;
    for (const Json& e : r) {
        if (!e.is_object()) continue;
        const Json* c = json::campo(e, "caminho");
        const QString caminho = c ? json::formaDeTexto(*c) : QString();
        if (!caminho.endsWith(u".md"_s)) continue;
        const Json* m = json::campo(e, "modificado");
        itens << ItemDoCofre{caminho, m && m->is_number() ? static_cast<qint64>(m->get<double>()) : 0};
    }
    co_return itens;
}

QCoro::Task<QString> ArmazemAndroid::ler(QString caminho) {
    Json args{{"uri", json::utf8(_uri)}, {"caminho", json::utf8(caminho)}};
    const Json r = co_await chamar(u"ler"_s, std::move(args));
    co_return r.is_null() ? QString() : json::formaDeTexto(r);
}

QCoro::Task<bool> ArmazemAndroid::existe(QString caminho) {
    Json args{{"uri", json::utf8(_uri)}, {"caminho", json::utf8(caminho)}};
    const Json r = co_await chamar(u"existe"_s, std::move(args));
    co_return r.is_boolean() && r.get<bool>();
}

QCoro::Task<> ArmazemAndroid::gravar(QString caminho, QString texto, ModoGravacao modo) {
    Json args{{"uri", json::utf8(_uri)},
              {"caminho", json::utf8(caminho)},
              {"conteudo", json::utf8(texto)},
              {"criar", modo == ModoGravacao::criar}};
    co_await chamar(u"gravar"_s, std::move(args));
}

QCoro::Task<QString> ArmazemAndroid::lerConfiguracao(QString nome) {
    Json args{{"uri", json::utf8(_uri)}, {"caminho", json::utf8(u".obsidian/"_s + baseDe(nome))}, {"config", true}};
    const Json r = co_await chamar(u"ler"_s, std::move(args));
    co_return r.is_null() ? QString() : json::formaDeTexto(r);
}
