#pragma once

// A catalogue file of the support folder: {"schema": <its schema>, "<list>": [<entries>]}. Reading it refuses
// the whole file for a wrong schema, a list that is not a list or an id seen twice; an unreadable file is
// kept aside before its owner starts afresh, so nothing the person wrote is lost.

#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

namespace catalogo_no_disco {

// The words a catalogue's refusals use: "Não consegui ler o catálogo de <plural>.", "Catálogo de <plural>
// incompatível.", "\"<lista>\" não é uma lista.", "<Singular> duplicado: <id>.".
struct Nomes {
    const char* esquema;
    const char* lista;
    QString plural;
    QString singular;
};

// A catalogue is a small file this program writes; a larger one is refused as unreadable.
inline constexpr qint64 kMaiorCatalogo = 8 << 20;

[[noreturn]] void recusar(const QString& texto);

// The list of a catalogue whose schema is right, or none when it has no list; throws json::ErroDeFormato.
const Json* listaDoCatalogo(const Json& raiz, const Nomes& nomes);

// Every object of the file's list through `ler` (a Json → T that throws json::ErroDeFormato on a bad entry);
// `idDe` names an entry. None when the file does not exist; throws json::ErroDeFormato on anything wrong.
template <class T, class Ler, class IdDe>
std::optional<QList<T>> ler(const QString& caminho, const Nomes& nomes, Ler&& lerItem, IdDe&& idDe) {
    QFile arquivo(caminho);
    if (!arquivo.exists()) return std::nullopt;
    if (!arquivo.open(QIODevice::ReadOnly)) recusar(u"Não consegui ler o catálogo de " + nomes.plural + u'.');
    // One byte past the ceiling tells a file too large to be one of ours: refused, never cut.
    const QByteArray bytes = arquivo.read(kMaiorCatalogo + 1);
    arquivo.close();
    if (bytes.size() > kMaiorCatalogo)
        recusar(u"O catálogo de " + nomes.plural + u" passou de " + QString::number(kMaiorCatalogo) +
                u" bytes.");
    const Json raiz = json::ler(bytes);
    QList<T> lidos;
    QSet<QString> ids;
    if (const Json* lista = listaDoCatalogo(raiz, nomes))
        for (const Json& item : *lista) {
            if (!item.is_object()) continue;
            T t = lerItem(item);
            const QString id = idDe(t);
            if (ids.contains(id)) recusar(nomes.singular + u" duplicado: " + id + u'.');
            ids.insert(id);
            lidos << std::move(t);
        }
    return lidos;
}

// Writes the refusal under `etiqueta` ("[hooks]") and keeps the unreadable file aside.
QCoro::Task<> guardarIlegivel(QString caminho, QString etiqueta, QString motivo);

} // namespace catalogo_no_disco
