#pragma once

// Office packages built around a fuzzed part: the parts a new document of that kind holds,
// with the fuzzer's bytes put in as one of them (or several, split at NUL bytes), packed
// again so the XML readers behind the ZIP reader see the mutations.

#include "core/base/json.h"
#include "core/documentos/documentos_office.h"
#include "core/documentos/pacote_zip.h"
#include "core/documentos/planilhas_excel.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

namespace pacotes_fuzz {

enum class Tipo { word, planilha, apresentacao };

using Partes = QList<std::pair<QString, QByteArray>>;

inline Partes partesDe(const QByteArray& pacote) {
    PacoteZip zip(pacote);
    Partes r;
    for (const QString& nome : zip.arquivos())
        r.append({nome, zip.entrada(nome)});
    return r;
}

inline const Partes& base(Tipo tipo) {
    static const Partes word = partesDe(DocumentosOffice::criarWord(u"# Título\nlinha\n- item"_qs, u"t"_qs));
    static const Partes planilha =
        partesDe(PlanilhasExcel::criar(json::ler(QByteArray(R"j([["a", 1, true], [null, 2.5, "b"]])j")), u"Aba"_qs));
    static const Partes apresentacao = partesDe(DocumentosOffice::criarPowerPoint(
        json::ler(QByteArray(R"j([{"titulo": "um", "topicos": ["a", "b"]}, {"titulo": "dois"}])j")), u"t"_qs));
    switch (tipo) {
    case Tipo::word: return word;
    case Tipo::planilha: return planilha;
    case Tipo::apresentacao: break;
    }
    return apresentacao;
}

// The parts each fuzzed piece replaces (or adds), in the order the pieces come.
inline QStringList alvos(Tipo tipo) {
    switch (tipo) {
    case Tipo::word: return {u"word/document.xml"_qs};
    case Tipo::planilha:
        return {u"xl/worksheets/sheet1.xml"_qs, u"xl/sharedStrings.xml"_qs, u"xl/styles.xml"_qs,
                u"xl/workbook.xml"_qs, u"xl/_rels/workbook.xml.rels"_qs};
    case Tipo::apresentacao: break;
    }
    return {u"ppt/slides/slide1.xml"_qs, u"ppt/slides/slide2.xml"_qs};
}

inline QByteArray montar(Tipo tipo, const QByteArray& pedacos) {
    Partes partes = base(tipo);
    const QStringList nomes = alvos(tipo);
    const QList<QByteArray> lista = pedacos.split('\0');
    for (qsizetype i = 0; i < lista.size() && i < nomes.size(); ++i) {
        bool achou = false;
        for (auto& [nome, conteudo] : partes)
            if (nome == nomes[i]) {
                conteudo = lista[i];
                achou = true;
            }
        if (!achou) partes.append({nomes[i], lista[i]});
    }
    return PacoteZip::escrever(partes);
}

} // namespace pacotes_fuzz
