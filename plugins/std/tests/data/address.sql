-- A small address database: two areas whose names begin alike, municipalities
-- with and without positions, towns sorted by reading, blocks by code.
CREATE TABLE ADDR0 (CODE0 TEXT, NAME TEXT, READ TEXT);
CREATE TABLE ADDR1 (CODE1 TEXT, NAME TEXT, READ TEXT);
CREATE TABLE ADDR2 (CODE1 TEXT, CODE2 TEXT, NAME TEXT, READ TEXT);
CREATE TABLE ADDR3 (CODE1 TEXT, CODE2 TEXT, CODE3 TEXT, NAME TEXT, READ TEXT);
CREATE TABLE ADDR (CODE1 TEXT, CODE2 TEXT, CODE3 TEXT, LEVEL INTEGER, LAT REAL, LON REAL);
INSERT INTO ADDR0 VALUES ('14', '神奈川県', 'ｶﾅｶﾞﾜｹﾝ'), ('13', '東京都', 'ﾄｳｷｮｳﾄ'), ('12', '東部県', 'ﾄｳﾌﾞｹﾝ');
INSERT INTO ADDR1 VALUES ('13101', '千代田区', 'ﾁﾖﾀﾞｸ'), ('13102', '中央区', 'ﾁｭｳｵｳｸ'), ('13103', '港区', 'ﾐﾅﾄｸ'),
  ('13201', '八王子市', 'ﾊﾁｵｳｼﾞｼ'), ('14100', '横浜市', 'ﾖｺﾊﾏｼ'), ('13999', '無位置町', 'ﾑｲﾁﾁｮｳ');
INSERT INTO ADDR VALUES ('13101', '', '', 0, 35.694, 139.7536), ('13102', '', '', 0, 35.6706, 139.772),
  ('13103', '', '', 0, 35.6581, 139.7516), ('13201', '', '', 0, 35.6664, 139.316),
  ('14100', '', '', 0, 35.4437, 139.638), ('13999', '', '', 0, 0, 139.5);
INSERT INTO ADDR2 VALUES ('13101', '001', '丸の内', 'ﾏﾙﾉｳﾁ'), ('13101', '002', '大手町', 'ｵｵﾃﾏﾁ'),
  ('13101', '003', '有楽町', 'ﾕｳﾗｸﾁｮｳ'), ('13101', '004', '永田町', 'ﾅｶﾞﾀﾁｮｳ'), ('13103', '001', '芝', 'ｼﾊﾞ');
INSERT INTO ADDR VALUES ('13101', '001', '', 1, 35.681, 139.764), ('13101', '002', '', 1, 35.686, 139.763),
  ('13101', '003', '', 1, 35.675, 139.762), ('13101', '004', '', 1, 35.675, 139.745), ('13103', '001', '', 1, 35.65, 139.75);
INSERT INTO ADDR3 VALUES ('13101', '001', '02', '丸の内二丁目', 'ﾏﾙﾉｳﾁ2'), ('13101', '001', '01', '丸の内一丁目', 'ﾏﾙﾉｳﾁ1'),
  ('13101', '001', '03', '丸の内三丁目', 'ﾏﾙﾉｳﾁ3');
INSERT INTO ADDR VALUES ('13101', '001', '01', 2, 35.6825, 139.7653), ('13101', '001', '02', 2, 35.679, 139.764),
  ('13101', '001', '03', 2, 35.685, 0);
